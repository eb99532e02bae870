#pragma once

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Clock;

// The sheet in which a leave request is made: type, first and last day, reason.
// It finishes once, with the request object or with nothing when dismissed. Days
// are India-time dates: "today" is today's date in India, whatever the device's zone.
class LeaveSheet : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(LeaveSheetController)
  QML_UNCREATABLE("made by the leave rows")
  Q_PROPERTY(QString type READ type WRITE setType NOTIFY changed)
  // [{code, label}] in the order of the codes.
  Q_PROPERTY(QVariantList typeChoices READ typeChoices NOTIFY changed)
  Q_PROPERTY(int typeIndex READ typeIndex NOTIFY changed)
  Q_PROPERTY(QString fromText READ fromText NOTIFY changed)
  Q_PROPERTY(QString toText READ toText NOTIFY changed)
  Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY changed)
  Q_PROPERTY(bool finished READ finished NOTIFY done)
public:
  // `clock` gives "now"; none: the running app's clock, else the system's.
  explicit LeaveSheet(QStringList types, QObject* parent = nullptr, const Clock* clock = nullptr);

  const QStringList& types() const { return types_; }
  QString type() const { return type_; }
  void setType(const QString& v);
  QVariantList typeChoices() const;
  int typeIndex() const { return int(types_.indexOf(type_)); }
  QDate from() const { return from_; }
  QDate to() const { return to_; }
  QString fromText() const { return iso(from_); }
  QString toText() const { return iso(to_); }
  QString reason() const { return reason_; }
  void setReason(const QString& v);

  // A new first day; the last day follows when it would fall before it.
  void setFrom(const QDate& d);
  // A new last day; a day before the first day gives the first day.
  void setTo(const QDate& d);

  // Today's date in India.
  QDate today() const;
  // YYYY-MM-DD.
  static QString iso(const QDate& d);
  // The date picker from 30 days back to 365 days ahead of today, starting at `start`.
  QCoro::Task<std::optional<QDate>> pick(QDate start);
  // {"type", "from", "to", "reason"} as the sheet holds them.
  QJsonObject request() const;

  bool finished() const { return finished_; }
  std::optional<QJsonObject> result() const { return result_; }

  Q_INVOKABLE void tapFrom();
  Q_INVOKABLE void tapTo();
  Q_INVOKABLE void send();     // "Apply"
  Q_INVOKABLE void dismiss();  // closed any other way

Q_SIGNALS:
  void changed();
  void done();

private:
  void finish(std::optional<QJsonObject> value);
  QCoro::Task<> pickFrom();
  QCoro::Task<> pickTo();

  QStringList types_;
  QString type_;
  const Clock* clock_;
  QDate from_, to_;
  QString reason_;
  bool finished_ = false;
  std::optional<QJsonObject> result_;
};
