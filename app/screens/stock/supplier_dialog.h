#pragma once

#include "ui/rows_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Api;

// The supplier search of goods receiving: asks the backend 300 ms after the last
// change of the field; only the answer of the latest search is applied. It closes
// with the chosen supplier object as the backend sent it, or with nothing.
class SupplierDialog : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(SupplierDialogController)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(RowsModel* results READ resultsModel CONSTANT)
  Q_PROPERTY(QString noneText READ noneText NOTIFY changed)
public:
  static constexpr int kDebounceMs = 300;

  explicit SupplierDialog(QObject* parent = nullptr);
  explicit SupplierDialog(Api* api, QObject* parent = nullptr);
  ~SupplierDialog() override;

  // Schedules a search for the text: the pending one is cancelled, the progress shows.
  Q_INVOKABLE void find(const QString& text);
  // The dialog went away: a pending search is cancelled and late answers are dropped.
  Q_INVOKABLE void close();

  const QList<QJsonObject>& results() const { return results_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  QString errorText() const { return error_.value_or(QString()); }
  QString lastQuery() const { return lastQuery_; }
  // [{name, contact}] of the rows.
  QVariantList resultRows() const;
  RowsModel* resultsModel() { return &resultsModel_; }
  // The line shown when the last search found nobody.
  QString noneText() const;
  // The supplier of a row as the dialog's answer (a map), invalid for no row.
  Q_INVOKABLE QVariant supplierAt(int row) const;

Q_SIGNALS:
  void changed();

private:
  void fire();
  QCoro::Task<> fetch(QString q, quint64 seq);

  Api* api_ = nullptr;
  QList<QJsonObject> results_;
  QTimer debounce_;
  bool loading_ = true;
  std::optional<QString> error_;
  QString lastQuery_;
  QString pending_;
  quint64 seq_ = 0;
  bool closed_ = false;

  // The lists on screen, following the screen's changes.
  RowsModel resultsModel_{this};
};
