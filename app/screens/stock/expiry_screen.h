#pragma once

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

// "Expiring soon": the lots that expire within 30 or 90 days and those already
// expired, as the backend reports them. It only shows them.
class ExpiryScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ExpiryScreenController)
  Q_PROPERTY(int days READ days WRITE setDays NOTIFY changed)
  Q_PROPERTY(QVariantList windows READ windows NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(RowsModel* lots READ lotsModel CONSTANT)
public:
  explicit ExpiryScreen(QObject* parent = nullptr);
  explicit ExpiryScreen(Api* api, QObject* parent = nullptr);

  int days() const { return days_; }
  // Another window (30 or 90) loads again; the same one changes nothing.
  void setDays(int days);
  // None while a load runs and after a failed one.
  const std::optional<QList<QJsonObject>>& lots() const { return lots_; }
  const std::optional<QString>& error() const { return error_; }

  QCoro::Task<> load();
  // The label of a place key; an unknown key as it came.
  static QString where(const QString& key);

  // [{key, label}] of the two windows.
  QVariantList windows() const;
  bool loaded() const { return lots_.has_value(); }
  QString errorText() const { return error_.value_or(QString()); }
  // [{circle, colour, title, subtitle, trailing}] in the backend's order.
  QVariantList lotRows() const;
  RowsModel* lotsModel() { return &lotsModel_; }

  // The view opened the screen.
  Q_INVOKABLE void open() { load(); }
  Q_INVOKABLE void choose(const QString& key) { setDays(key.toInt()); }

Q_SIGNALS:
  void changed();

private:
  Api* api_ = nullptr;
  int days_ = 30;
  std::optional<QList<QJsonObject>> lots_;
  std::optional<QString> error_;
  quint64 seq_ = 0;

  // The lists on screen, following the screen's changes.
  RowsModel lotsModel_{this};
};
