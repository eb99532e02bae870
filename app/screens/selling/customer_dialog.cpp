/*
 * Searches the backend's customers while the user types and hands the chosen one over as a map.
 * search() restarts a timer, fire() takes a new sequence number and calls fetch(), and fetch()
 * applies its answer only while that number is still the latest. The changed signal then refreshes
 * the rows. After close() the object ignores further searches, as nothing here clears closed_.
 */
#include "customer_dialog.h"

#include "api/api.h"
#include "api/api_call.h"
#include "base/json_text.h"
#include "business_app.h"
#include "data/money.h"
#include "i18n/i18n.h"

#include <QJsonArray>
#include <QVariantMap>

namespace customer_dialog {

QVariant toAnswer(const BillCustomer& customer) {
  return customer.toJson().toObject().toVariantMap();
}

std::optional<QList<BillCustomer>> readCustomers(const QJsonObject& answer) {
  const auto list = json_text::objectList(answer.value(QLatin1String("customers")));
  if (!list)
    return std::nullopt;
  QList<BillCustomer> out;
  for (const QJsonObject& entry : *list) {
    // One entry without a numeric id fails the whole answer, and fetch() then shows the same
    // message as for a failed request.
    if (!entry.value(QLatin1String("id")).isDouble())
      return std::nullopt;
    out.append(BillCustomer::fromJson(entry));
  }
  return out;
}

namespace {

Query customerQuery(const QString& q) {
  return Query{{QStringLiteral("q"), q}};
}

}  // namespace
}  // namespace customer_dialog

CustomerDialog::CustomerDialog(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(kDebounceMs);
  connect(&timer_, &QTimer::timeout, this, &CustomerDialog::fire);
  i18n::retranslates(this, &CustomerDialog::changed);
  if (auto* app = BusinessApp::instance())
    api_ = app->api();
  resultsModel_.follow(this, &CustomerDialog::changed, [this] { return resultRows(); });
}

CustomerDialog::~CustomerDialog() = default;

void CustomerDialog::search(const QString& text) {
  if (closed_)
    return;
  if (text != query_) {
    query_ = text;
    Q_EMIT queryChanged();
  }
  // Starting a running timer begins the wait again: changes at 0, 200 and 400 ms lead to one
  // fire() at about 750 ms.
  timer_.start();
}

void CustomerDialog::fire() {
  // Any newer search makes the answers of earlier ones stale.
  const quint64 seq = ++seq_;
  const QString q = query_.trimmed();
  // Fewer than two characters ask nothing. The sequence number is already raised, so an earlier
  // request cannot refill the emptied list.
  if (q.size() < 2) {
    results_.clear();
    Q_EMIT changed();
    return;
  }
  fetch(q, seq);
}

QCoro::Task<> CustomerDialog::fetch(QString q, quint64 seq) {
  // The dialog may be destroyed during the await, so after it the members are reached only through
  // this guard.
  QPointer<CustomerDialog> self(this);
  const ApiResult got =
      co_await api_call::get(api_, QString::fromUtf8("/api/v1/store/customers"), customer_dialog::customerQuery(q));
  if (!self || self->closed_ || seq != self->seq_)
    co_return;
  const std::optional<QList<BillCustomer>> found =
      got.ok() ? customer_dialog::readCustomers(got.answer) : std::nullopt;
  if (found) {
    self->results_ = *found;
    self->message_ = found->isEmpty() ? i18n::t("No customer found.") : QString();
  } else {
    // A failed or unreadable answer changes the message only; the rows of the last good search
    // stay.
    self->message_ = i18n::t("Choosing a customer needs the internet.");
  }
  Q_EMIT self->changed();
}

QVariantList CustomerDialog::resultRows() const {
  QVariantList rows;
  for (const BillCustomer& c : results_) {
    QString detail = c.phone;
    if (c.due > 0)
      detail += QStringLiteral(" · ") + i18n::t("owes") + QLatin1Char(' ') + money::money(c.due);
    rows.append(QVariantMap{{QStringLiteral("name"), c.name}, {QStringLiteral("detail"), detail}});
  }
  return rows;
}

// A row outside the current results gives an invalid QVariant.
QVariant CustomerDialog::customerAt(int row) const {
  if (row < 0 || row >= results_.size())
    return QVariant();
  return customer_dialog::toAnswer(results_.at(row));
}

QVariant CustomerDialog::walkIn() const {
  return customer_dialog::toAnswer(BillCustomer());
}

void CustomerDialog::close() {
  closed_ = true;
  timer_.stop();
  // Stopping the timer handles a search not yet asked; raising the number makes one already under
  // way stale.
  ++seq_;
}
