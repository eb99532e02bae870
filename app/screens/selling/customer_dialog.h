#pragma once

#include "data/cart.h"
#include "ui/rows_model.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class Api;

// The customer pick: a search over the backend's customers, 350 ms after the last
// change of the field. Only the answer of the latest search is applied.
class CustomerDialog : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(CustomerDialogController)
  Q_PROPERTY(QString query READ query WRITE search NOTIFY queryChanged)
  Q_PROPERTY(RowsModel* results READ resultsModel CONSTANT)
  Q_PROPERTY(QString message READ message NOTIFY changed)
public:
  static constexpr int kDebounceMs = 350;

  explicit CustomerDialog(QObject* parent = nullptr);
  ~CustomerDialog() override;

  // The backend client; the app's by default.
  void setApi(Api* api) { api_ = api; }

  QString query() const { return query_; }
  // The field's change action: (re)starts the 350 ms timer.
  void search(const QString& text);
  const QList<BillCustomer>& results() const { return results_; }
  // [{name, detail}] for the rows: the phone, then " · owes ₹…" when something is owed.
  QVariantList resultRows() const;
  RowsModel* resultsModel() { return &resultsModel_; }
  QString message() const { return message_; }

  // The answer of a tapped row / of "Walk-in customer", as handed to the opener.
  Q_INVOKABLE QVariant customerAt(int row) const;
  Q_INVOKABLE QVariant walkIn() const;
  // The dialog closed: a pending search is cancelled and late answers are dropped.
  Q_INVOKABLE void close();

Q_SIGNALS:
  void queryChanged();
  void changed();

private:
  void fire();
  QCoro::Task<> fetch(QString q, quint64 seq);

  Api* api_ = nullptr;
  QString query_;
  QList<BillCustomer> results_;
  QString message_;
  QTimer timer_;
  quint64 seq_ = 0;
  bool closed_ = false;

  // The lists on screen, following the screen's changes.
  RowsModel resultsModel_{this};
};

namespace customer_dialog {
// One customer as the dialog hands it to its opener: {"id", "name", "phone", "due", "credit_limit"}.
QVariant toAnswer(const BillCustomer& customer);
// The customers of a search answer; none when "customers" is not a list of objects with a numeric "id".
std::optional<QList<BillCustomer>> readCustomers(const QJsonObject& answer);
}  // namespace customer_dialog
