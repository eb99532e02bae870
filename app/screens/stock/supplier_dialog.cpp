/*
 * Runs a debounced supplier search and keeps its rows, error and loading flag for the dialog. Text
 * goes from find() through the single-shot timer to fire() and fetch(), which asks the backend and
 * stores the outcome; changed tells the view and the rows model to read again. seq_ and closed_
 * decide whether an answer still counts.
 */
#include "supplier_dialog.h"

#include "api/api.h"
#include "api/api_call.h"
#include "base/json_text.h"
#include "business_app.h"
#include "i18n/i18n.h"
#include "stock_api.h"

#include <QPointer>
#include <QVariantMap>

namespace {

QString suppliersPath() { return QStringLiteral("/api/v1/store/stock/suppliers"); }

// An empty text leaves "q" out (Api drops empty values): all suppliers.
Query supplierQuery(const QString& q) { return Query{{QStringLiteral("q"), q}}; }

}  // namespace

SupplierDialog::SupplierDialog(QObject* parent)
    : SupplierDialog(BusinessApp::instance() ? BusinessApp::instance()->api() : nullptr, parent) {}

SupplierDialog::SupplierDialog(Api* api, QObject* parent) : QObject(parent), api_(api) {
  debounce_.setSingleShot(true);
  debounce_.setInterval(kDebounceMs);
  connect(&debounce_, &QTimer::timeout, this, &SupplierDialog::fire);
  i18n::retranslates(this, &SupplierDialog::changed);
  resultsModel_.follow(this, &SupplierDialog::changed, [this] { return resultRows(); });
}

SupplierDialog::~SupplierDialog() = default;

void SupplierDialog::find(const QString& text) {
  if (closed_)
    return;
  debounce_.stop();
  // Any answer still on its way belongs to an older text now.
  ++seq_;
  pending_ = text.trimmed();
  loading_ = true;
  Q_EMIT changed();
  debounce_.start();
}

// The number travels with the request: if "ra" leaves as search 1 and "ram" is typed next, seq_
// becomes 2 and the answer to 1 is dropped.
void SupplierDialog::fire() { fetch(pending_, seq_); }

QCoro::Task<> SupplierDialog::fetch(QString q, quint64 seq) {
  QPointer<SupplierDialog> self(this);
  const ApiResult result = co_await api_call::get(api_, suppliersPath(), supplierQuery(q));
  // The dialog may have been destroyed during the wait, so self is tested before any member is
  // read.
  if (!self || self->closed_ || seq != self->seq_)
    co_return;
  std::optional<QList<QJsonObject>> found;
  if (result.ok())
    found = json_text::objectList(result.answer.value(QLatin1String("suppliers")));
  if (found) {
    self->results_ = std::move(*found);
    self->error_.reset();
  } else {
    self->results_.clear();
    self->error_ = result.failureText();
  }
  self->loading_ = false;
  // Set together with the answer, so noneText() speaks of the search that was answered and not of
  // text still being typed.
  self->lastQuery_ = q;
  Q_EMIT self->changed();
}

void SupplierDialog::close() {
  closed_ = true;
  debounce_.stop();
  ++seq_;
}

// Rows keep the order of results_, because supplierAt() takes a row number as an index into it.
QVariantList SupplierDialog::resultRows() const {
  QVariantList rows;
  for (const QJsonObject& s : results_) {
    const QJsonValue contact = s.value(QLatin1String("contact"));
    rows.append(QVariantMap{{QStringLiteral("name"), json_text::of(s.value(QLatin1String("name")))},
                            {QStringLiteral("contact"), contact.isString() ? contact.toString() : QString()}});
  }
  return rows;
}

QString SupplierDialog::noneText() const {
  return lastQuery_.isEmpty() ? i18n::t("No suppliers yet — add them on the website under Suppliers.")
                              : i18n::t("No supplier found.");
}

QVariant SupplierDialog::supplierAt(int row) const {
  if (row < 0 || row >= results_.size())
    return QVariant();
  return results_.at(row).toVariantMap();
}
