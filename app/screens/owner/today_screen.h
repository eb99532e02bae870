#pragma once

#include "ui/rows_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class Api;
class BusinessApp;

// The owner's first tab: the day's sales at a glance from one dashboard request,
// the team's check-ins from a second one beside it, and ways to the screens that
// need attention.
class TodayScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TodayScreenController)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(bool hasTeam READ hasTeam NOTIFY changed)
  Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
  Q_PROPERTY(QString billsLine READ billsLine NOTIFY changed)
  Q_PROPERTY(QString yesterdayLine READ yesterdayLine NOTIFY changed)
  Q_PROPERTY(bool upOnYesterday READ upOnYesterday NOTIFY changed)
  // "" when there were no returns today.
  Q_PROPERTY(QString refundsLine READ refundsLine NOTIFY changed)
  Q_PROPERTY(RowsModel* payRows READ payRowsModel CONSTANT)
  Q_PROPERTY(RowsModel* alerts READ alertsModel CONSTANT)
  Q_PROPERTY(QVariantMap teamCard READ teamCard NOTIFY changed)
  // The team card's "lines", one text a row.
  Q_PROPERTY(RowsModel* teamLines READ teamLinesModel CONSTANT)
  Q_PROPERTY(RowsModel* weekBars READ weekBarsModel CONSTANT)
  Q_PROPERTY(RowsModel* top READ topModel CONSTANT)
  Q_PROPERTY(RowsModel* low READ lowModel CONSTANT)
public:
  explicit TodayScreen(QObject* parent = nullptr);
  TodayScreen(BusinessApp* app, QObject* parent);

  // Switches the home to a tab key (the view connects it to the shell).
  std::function<void(const QString&)> onTab;

  const std::optional<QJsonObject>& data() const { return data_; }
  const std::optional<QJsonObject>& team() const { return team_; }
  const std::optional<QString>& error() const { return error_; }

  bool loading() const { return !data_ && !error_; }
  QString errorText() const { return error_.value_or(QString()); }
  bool hasData() const { return data_.has_value(); }
  bool hasTeam() const { return team_.has_value(); }
  QString totalText() const;
  QString billsLine() const;
  QString yesterdayLine() const;
  bool upOnYesterday() const;
  QString refundsLine() const;
  // {key, label, share (0..1), amountText}
  QVariantList payRows() const;
  RowsModel* payRowsModel() { return &payRowsModel_; }
  // {key, icon, label, count, active, tone ("amber"/"red"/"blue"), opens (a page key or "")}
  QVariantList alerts() const;
  RowsModel* alertsModel() { return &alertsModel_; }
  QVariantMap teamCard() const;
  RowsModel* teamLinesModel() { return &teamLinesModel_; }
  // {height, label, valueText}
  QVariantList weekBars() const;
  RowsModel* weekBarsModel() { return &weekBarsModel_; }
  // {name, detail, amountText}
  QVariantList top() const;
  RowsModel* topModel() { return &topModel_; }
  // {name, stockText}
  QVariantList low() const;
  RowsModel* lowModel() { return &lowModel_; }

  // The change against yesterday, rounded half away from zero: "+50", "-20", "-0".
  static QString percentText(double today, double yesterday);

  QCoro::Task<> load();
  // The check-ins request that load() starts beside the dashboard; failures are ignored.
  QCoro::Task<> loadTeam();
  Q_INVOKABLE void reload() { auto run = load(); }
  // A tapped "Needs attention" row: asks the view to open its screen when it has one
  // and the count is 1 or more.
  Q_INVOKABLE void openAlert(const QString& key);
  // "Team today" tapped.
  Q_INVOKABLE void openTeam();
  // A screen this page opened has closed.
  Q_INVOKABLE void screenClosed() { reload(); }
  // "Open the till".
  Q_INVOKABLE void openTill();

Q_SIGNALS:
  void changed();
  // The view opens the page of the key `page` and calls screenClosed() when it goes.
  void openScreen(const QString& page);
  void tabRequested(const QString& key);

private:
  QJsonObject part(const char* key) const;

  Api* api_ = nullptr;
  std::optional<QJsonObject> data_;
  std::optional<QJsonObject> team_;
  std::optional<QString> error_;
  quint64 seq_ = 0;
  quint64 teamSeq_ = 0;

  // The lists on screen, following the screen's changes.
  RowsModel payRowsModel_{this, QString()};
  RowsModel alertsModel_{this};
  RowsModel topModel_{this, QString()};
  RowsModel lowModel_{this, QString()};
  RowsModel teamLinesModel_{this, QString()};
  RowsModel weekBarsModel_{this, QStringLiteral("label")};
};
