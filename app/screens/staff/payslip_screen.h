#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "screens/staff/me_screen.h"
#include "ui/rows_model.h"

class BusinessApp;

namespace payslip_screen {

inline constexpr char kPayslipPath[] = "/api/v1/store/staff/payslip/";

}  // namespace payslip_screen

// One payslip, loaded once from the backend: attendance, earnings, deductions, net pay.
class PayslipScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(PayslipScreenController)
  // The id as text: ids are kept whole, never a double or an int.
  Q_PROPERTY(QString payslipId READ id WRITE setId NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString presentLine READ presentLine NOTIFY changed)
  // The amount rows in order: {divider: true} or {key, label, amount, big}.
  Q_PROPERTY(RowsModel* rows READ rowsModel CONSTANT)
public:
  explicit PayslipScreen(QObject* parent = nullptr);
  PayslipScreen(BusinessApp* app, QObject* parent);

  const QString& id() const { return id_; }
  void setId(const QString& id);
  const std::optional<QJsonObject>& payslip() const { return payslip_; }
  bool loaded() const { return payslip_.has_value(); }
  QString error() const { return error_ ? i18n_error() : QString(); }
  QString title() const;
  QString name() const;
  QString presentLine() const;
  QVariantList rows() const;
  RowsModel* rowsModel() { return &rowsModel_; }

  // One amount row; none for a row that is not big and whose amount is 0.
  std::optional<QVariantMap> row(const QString& key, const QString& label, bool big = false, bool minus = false) const;

  QCoro::Task<> load();
  // Loads once the id is set (the view sets it when it makes the page).
  Q_INVOKABLE void start();

Q_SIGNALS:
  void changed();

private:
  QString i18n_error() const;

  QPointer<BusinessApp> app_;
  QString id_;
  bool started_ = false;
  std::optional<QJsonObject> payslip_;
  std::optional<QString> error_;  // untranslated

  // The lists on screen, following the screen's changes.
  RowsModel rowsModel_{this};
};

// The Me tab's payslip rows: the first 6 payslips, each opening its payslip screen.
class PayslipRows : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(PayslipRowsController)
  Q_PROPERTY(MeScreen* screen READ screen WRITE setScreen NOTIFY changed)
  // [{id (text, empty when the payslip has no whole id), title, net}]
  Q_PROPERTY(RowsModel* rows READ rowsModel CONSTANT)
public:
  static constexpr int kShown = 6;
  explicit PayslipRows(QObject* parent = nullptr);
  MeScreen* screen() const { return screen_; }
  void setScreen(MeScreen* screen);
  QVariantList rows() const;
  RowsModel* rowsModel() { return &rowsModel_; }
  Q_INVOKABLE void open(const QString& id);

Q_SIGNALS:
  void changed();

private:
  QPointer<MeScreen> screen_;

  // The lists on screen, following the screen's changes.
  RowsModel rowsModel_{this, QStringLiteral("id")};
};
