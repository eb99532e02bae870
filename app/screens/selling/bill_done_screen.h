#pragma once

#include "data/pending_bill.h"
#include "utils/print_run.h"
#include "ui/view_question.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Session;

// The sale-complete page of one sale: sent with its bill number, or saved on the
// device; the total, the change and the receipt actions. It shows the values it
// was made with and does not follow the queue.
class BillDoneScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(BillDoneScreenController)
  QML_UNCREATABLE("opened by the checkout")
  Q_PROPERTY(bool sent READ sent CONSTANT)
  Q_PROPERTY(QString title READ title NOTIFY textsChanged)
  Q_PROPERTY(QString waitLine READ waitLine NOTIFY textsChanged)
  Q_PROPERTY(QString totalText READ totalText CONSTANT)
  Q_PROPERTY(QString changeText READ changeText NOTIFY textsChanged)
  Q_PROPERTY(QString printLabel READ printLabel NOTIFY textsChanged)
  // The receipt is being printed: "Print receipt" is held off.
  Q_PROPERTY(bool printing READ printing NOTIFY printingChanged)
  Q_PROPERTY(bool canPrintAtShop READ canPrintAtShop CONSTANT)
  Q_PROPERTY(QString shopAutoLine READ shopAutoLine NOTIFY textsChanged)
public:
  struct Values {
    bool sent = false;                  // the backend accepted the sale
    std::optional<QJsonObject> bill;    // the backend's bill, when its answer held one
    std::optional<PendingBill> pending; // the queued bill when not sent
    QJsonObject provisional;            // the bill made on the device
    double change = 0;
    bool needsSignIn = false;
    bool shopPrint = false;
  };

  BillDoneScreen(Values values, Session* session, QObject* parent = nullptr);

  const Values& values() const { return v_; }
  bool sent() const { return v_.sent; }
  // The bill the page shows and prints: the backend's, else the one made on the device.
  QJsonObject shownBill() const { return v_.bill.value_or(v_.provisional); }
  // The reference of a bill without a number yet: none when sent.
  std::optional<QString> provisionalRef() const;

  // "Bill No. 4101"; "Bill sent" when accepted without a bill object; "Saved on this phone".
  QString title() const;
  // The line under the title when not sent; "" when sent.
  QString waitLine() const;
  QString totalText() const;
  // "Change to give: ₹766.00", "" for no change.
  QString changeText() const;
  QString printLabel() const;
  bool printing() const { return printRun_.running(); }
  bool canPrintAtShop() const { return v_.bill.has_value(); }
  QString shopAutoLine() const;

  Q_INVOKABLE void print();
  Q_INVOKABLE void printAtShop();
  Q_INVOKABLE void share();
  // "Next bill": the page closes and the checkout ends (once).
  Q_INVOKABLE void next();
  // Completes when "Next bill" is pressed, or with none when the page goes away.
  ViewQuestion::Awaiter waitClosed() { return closed_.ask(); }

Q_SIGNALS:
  void textsChanged();
  void printingChanged();
  void snack(const QString& text);
  void closeRequested();

private:
  QJsonObject shop() const;

  Values v_;
  Session* session_;
  bool closing_ = false;
  ViewQuestion closed_;
  PrintRun printRun_;
};
