#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

class SecureRandom;

// A sale kept on the device until the backend has accepted it.
struct PendingBill {
  Q_GADGET
  Q_PROPERTY(QString uid MEMBER uid CONSTANT)
  Q_PROPERTY(QDateTime madeAt MEMBER madeAt CONSTANT)
  Q_PROPERTY(double total MEMBER total CONSTANT)
  Q_PROPERTY(QString scope MEMBER scope CONSTANT)
  Q_PROPERTY(QString status MEMBER status CONSTANT)
  Q_PROPERTY(QString error READ errorText CONSTANT)
  Q_PROPERTY(QString shortRef READ shortRef CONSTANT)
  Q_PROPERTY(bool refused READ refused CONSTANT)
public:
  QString uid;                  // sent as "client_uid"
  QDateTime madeAt;             // local time
  QJsonObject payload;          // the sale JSON
  QByteArray payloadJson;       // the same sale as kept, in its key order (posted and stored so)
  double total = 0;             // the cart's grand total, for display
  QString scope;                // the seller's Session::scope
  QString status = QStringLiteral("waiting");  // "waiting" or "refused"
  std::optional<QString> error;                // the backend's refusal message

  // The reference shown while the bill has no bill number: the uid's first 6 characters, upper case.
  QString shortRef() const { return uid.left(6).toUpper(); }
  bool refused() const { return status == QLatin1String("refused"); }
  QString errorText() const { return error.value_or(QString()); }
};

Q_DECLARE_METATYPE(PendingBill)

enum class SendOutcome { sent, offline, signIn, busy, refused };

struct SendResult {
  SendOutcome outcome = SendOutcome::offline;
  std::optional<QJsonObject> bill;  // the backend's bill object of an accepted sale
  std::optional<QString> message;   // the backend's message of a busy or refused outcome
};

namespace bill_queue {

// 16 lower-case hexadecimal characters from 8 secure random bytes.
QString newBillUid(SecureRandom& random);
// The same, from the app's secure random source.
QString newBillUid();

// "made_at" as stored: local ISO-8601 without a zone, with milliseconds.
QString localStamp(const QDateTime& at);
// "made_at" as sent: UTC ISO-8601 ending in "Z", with milliseconds.
QString utcStamp(const QDateTime& at);
// An ISO-8601 date-time as local time; invalid when it does not parse.
QDateTime parseStamp(const QString& text);

}  // namespace bill_queue
