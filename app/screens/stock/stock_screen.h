#pragma once

#include "ui/rows_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Api;

// The stock tab: the ways into goods receiving, stock counts and expiry lots, and
// the stock jobs the backend made for the store, each marked done from here. The
// page lives as long as the home shell, so its jobs stay while other tabs show.
class StockScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(StockScreenController)
  Q_PROPERTY(RowsModel* tiles READ tilesModel CONSTANT)
  Q_PROPERTY(RowsModel* jobs READ jobsModel CONSTANT)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(int jobCount READ jobCount NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
public:
  // A job kind: Material icon name, colour (0xAARRGGBB) and translated label.
  struct Kind {
    QString icon;
    quint32 colour = 0;
    QString label;
  };

  explicit StockScreen(QObject* parent = nullptr);
  explicit StockScreen(Api* api, QObject* parent = nullptr);

  // None until the first load succeeds.
  const std::optional<QList<QJsonObject>>& jobs() const { return jobs_; }
  const std::optional<QString>& error() const { return error_; }
  const QSet<qint64>& busy() const { return busy_; }

  // GET the jobs; the previous jobs and error stay on the page while it runs.
  QCoro::Task<> load();
  // POST the job done; snack bars tell the outcome.
  QCoro::Task<> done(QJsonObject job);

  static Kind kind(const QString& status);
  // DD-MM-YYYY of an ISO-8601 date or date-time as written (a zone offset counts
  // in UTC); "" when it does not parse.
  static QString date(const QString& text);
  // One entry tile: {icon, title, subtitle, page (the key of the page it opens), key}.
  static QVariantMap tile(const QString& icon, const QString& title, const QString& subtitle, const QString& page,
                          const QString& key);

  QVariantList tiles() const;
  RowsModel* tilesModel() { return &tilesModel_; }
  QVariantList jobRows() const;
  RowsModel* jobsModel() { return &jobsModel_; }
  bool loaded() const { return jobs_.has_value(); }
  int jobCount() const { return jobs_ ? int(jobs_->size()) : 0; }
  QString errorText() const { return error_.value_or(QString()); }
  bool refreshing() const { return refreshing_; }

  // The view: the page is shown (the first time loads), pull-to-refresh (waits for
  // the load), a Done button, and a screen opened from a tile has closed.
  Q_INVOKABLE void shown();
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void markDone(int row);
  Q_INVOKABLE void screenClosed();

Q_SIGNALS:
  void changed();
  void textsChanged();

private:
  QCoro::Task<> pull();

  Api* api_ = nullptr;
  std::optional<QList<QJsonObject>> jobs_;
  std::optional<QString> error_;
  QSet<qint64> busy_;
  bool started_ = false;
  bool refreshing_ = false;
  quint64 loadSeq_ = 0;

  // The lists on screen, following the screen's changes.
  RowsModel tilesModel_{this};
  RowsModel jobsModel_{this};
};
