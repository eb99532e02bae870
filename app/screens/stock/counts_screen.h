#pragma once

#include "ui/view_question.h"
#include "ui/rows_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Api;

// "Count stock": the store's stock counts with their progress and results; starts
// a new count and opens one count in the stock count screen.
class CountsScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(CountsScreenController)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(RowsModel* counts READ countsModel CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
public:
  explicit CountsScreen(QObject* parent = nullptr);
  explicit CountsScreen(Api* api, QObject* parent = nullptr);

  const std::optional<QList<QJsonObject>>& counts() const { return counts_; }
  const std::optional<QString>& error() const { return error_; }
  bool busy() const { return busy_; }
  bool refreshing() const { return refreshing_; }

  QCoro::Task<> load();
  // POST a new count and open it; "New count" stays disabled until its screen closes.
  QCoro::Task<> start();

  bool loaded() const { return counts_.has_value(); }
  // Shown only while no list has been loaded.
  QString errorText() const { return counts_ ? QString() : error_.value_or(QString()); }
  // [{id, applied, title, subtitle}]
  QVariantList countRows() const;
  RowsModel* countsModel() { return &countsModel_; }

  // For the view.
  Q_INVOKABLE void open() { load(); }
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void startNew() { start(); }
  Q_INVOKABLE void openRow(int row);
  // A count screen opened from here has closed.
  Q_INVOKABLE void countClosed();

Q_SIGNALS:
  void changed();
  // The view pushes the stock count screen of that count.
  void openCount(const QString& id);  // its digits: QML numbers round

private:
  QCoro::Task<> pull();

  Api* api_ = nullptr;
  std::optional<QList<QJsonObject>> counts_;
  std::optional<QString> error_;
  bool busy_ = false;
  bool refreshing_ = false;
  quint64 seq_ = 0;
  ViewQuestion started_;  // the screen of a new count, until it closes

  // The lists on screen, following the screen's changes.
  RowsModel countsModel_{this, QStringLiteral("id")};
};
