#pragma once

#include "ui/rows_model.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Api;
class BusinessApp;
class Clock;

namespace team_screen {
// Today's date in India (UTC + 5:30).
QDate istToday(const Clock* clock = nullptr);
// "YYYY-MM-DD".
QString ymd(const QDate& date);
// The texts of the Today dashboard's "Team today" card for a check-ins answer:
// {title, summary, lines (first four people), empty (text or ""), seeAll}.
QVariantMap todayCard(const QJsonObject& data);
// One person's card: {name, checkedOut, icon, tone, daysText, timesLine,
// maps [{label, url}], inLabel, inUrl, outLabel, outUrl, noLocation}; a map link
// that is not an http or https page is left out.
QVariantMap personCard(const QJsonObject& person);
// The text of one map button ("In ±12 m"); "" when there is no url.
QString mapLabel(const QString& label, const QJsonValue& url, const QJsonValue& accuracy);
}  // namespace team_screen

// "Team check-ins": who of the staff checked in on one India-time day.
class TeamScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TeamScreenController)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(QString dayLabel READ dayLabel NOTIFY changed)
  Q_PROPERTY(bool canNext READ canNext NOTIFY changed)
  Q_PROPERTY(QString checkedInChip READ checkedInChip NOTIFY changed)
  Q_PROPERTY(QString stillInChip READ stillInChip NOTIFY changed)
  Q_PROPERTY(QVariantList people READ people NOTIFY changed)
  Q_PROPERTY(QStringList notIn READ notIn NOTIFY changed)
  // The person cards and the "not on this day" chips as list rows, for the view.
  Q_PROPERTY(RowsModel* peopleRows READ peopleRows CONSTANT)
  Q_PROPERTY(RowsModel* notInRows READ notInRows CONSTANT)
public:
  explicit TeamScreen(QObject* parent = nullptr);
  TeamScreen(BusinessApp* app, QObject* parent);

  QDate day() const { return day_; }
  const std::optional<QJsonObject>& data() const { return data_; }
  const std::optional<QString>& error() const { return error_; }
  bool loading() const { return !data_ && !error_; }
  QString errorText() const { return error_.value_or(QString()); }
  bool hasData() const { return data_.has_value(); }
  QString dayLabel() const;
  bool canNext() const;
  QString checkedInChip() const;
  QString stillInChip() const;
  QVariantList people() const;
  QStringList notIn() const;
  RowsModel* peopleRows() const { return peopleRows_; }
  RowsModel* notInRows() const { return notInRows_; }

  QCoro::Task<> load();
  // Moves the day by n days unless that passes today, then loads.
  Q_INVOKABLE void shift(int n);
  // The day label's date picker (1 January 2024 to today).
  QCoro::Task<> pickDay();
  Q_INVOKABLE void reload() { auto run = load(); }
  Q_INVOKABLE void pick() { auto run = pickDay(); }
  Q_INVOKABLE void openMap(const QString& url);

Q_SIGNALS:
  void changed();

private:
  QDate today() const;
  void syncRows();

  Api* api_ = nullptr;
  const Clock* clock_ = nullptr;
  QDate day_;
  std::optional<QJsonObject> data_;
  std::optional<QString> error_;
  quint64 seq_ = 0;
  RowsModel* peopleRows_ = nullptr;
  RowsModel* notInRows_ = nullptr;
};
