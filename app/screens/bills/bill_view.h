#pragma once

#include "base/json_text.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "utils/print_run.h"
#include "ui/rows_model.h"

#include <optional>

class Api;
class BusinessApp;
class Session;

// One bill or credit note the backend holds, fetched once by its id: lines, totals,
// payments and the receipt actions. Made from QML it loads once its id is set.
class BillView : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_NAMED_ELEMENT(BillViewController)
  // A whole number; a double so QML numbers reach it unchanged.
  // The id crosses QML as its digits: a JavaScript number would round ids past 2^53.
  Q_PROPERTY(QString billId READ billIdText WRITE setBillIdText NOTIFY changed)
  // "Bill" until the bill is loaded, then its number.
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(bool isReturn READ isReturn NOTIFY changed)
  // The credit note's card: "Credit note — return of bill 4093" and "Reason: ...".
  Q_PROPERTY(QString creditTitle READ creditTitle NOTIFY changed)
  Q_PROPERTY(QString reasonLine READ reasonLine NOTIFY changed)
  Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY changed)
  Q_PROPERTY(QString customerName READ customerName NOTIFY changed)
  // "14:05 · Ravi Kulkarni"
  Q_PROPERTY(QString metaLine READ metaLine NOTIFY changed)
  // [{title, subtitle, totalText, free}]
  Q_PROPERTY(RowsModel* lines READ linesModel CONSTANT)
  // The label-and-value rows under the lines: [{label, value, big}]
  Q_PROPERTY(RowsModel* rows READ rowsModel CONSTANT)
  // A sale (not a credit note) can be returned from here.
  Q_PROPERTY(bool canReturn READ canReturn NOTIFY changed)
  // The receipt is being printed: "Print receipt" is held off.
  Q_PROPERTY(bool printing READ printing NOTIFY changed)
public:
  explicit BillView(QObject* parent = nullptr);
  // Starts loading the bill at once.
  BillView(qint64 id, BusinessApp* app, QObject* parent = nullptr);

  void classBegin() override {}
  void componentComplete() override;

  qint64 billId() const { return id_; }
  void setBillId(qint64 id);
  QString billIdText() const { return QString::number(id_); }
  // A text that is no whole id opens nothing (id 0).
  void setBillIdText(const QString& id) { setBillId(json_text::idFromText(id).value_or(0)); }
  const std::optional<QJsonObject>& bill() const { return bill_; }
  const std::optional<QString>& error() const { return error_; }

  QString title() const;
  bool loaded() const { return bill_.has_value(); }
  QString errorText() const { return error_.value_or(QString()); }
  bool isReturn() const;
  QString creditTitle() const;
  QString reasonLine() const;
  bool hasCustomer() const;
  QString customerName() const;
  QString metaLine() const;
  QVariantList lines() const;
  RowsModel* linesModel() { return &linesModel_; }
  QVariantList rows() const;
  RowsModel* rowsModel() { return &rowsModel_; }
  bool canReturn() const { return loaded() && !isReturn(); }
  bool printing() const { return printRun_.running(); }
  // The bill number as text, as the customer return looks it up.
  Q_INVOKABLE QString billNo() const;

  // One label-and-value row; big rows show the total.
  static QVariantMap kv(const QString& label, const QString& value, bool big = false);
  // The label of a payment mode.
  static QString payLabel(const QString& mode);

  // Fetches the bill once; the result applies only while the view lives.
  QCoro::Task<> load();

  Q_INVOKABLE void printReceipt();
  Q_INVOKABLE void printAtShop();
  Q_INVOKABLE void shareReceipt();

Q_SIGNALS:
  void changed();

private:
  QJsonObject shop() const;
  QJsonValue field(const char* key) const;

  QPointer<Session> session_;
  Api* api_ = nullptr;
  qint64 id_ = 0;
  bool started_ = false;
  std::optional<QJsonObject> bill_;
  std::optional<QString> error_;
  PrintRun printRun_;

  // The lists on screen, following the screen's changes.
  RowsModel linesModel_{this, QString()};
  RowsModel rowsModel_{this, QString()};
};
