#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "screens/staff/leave_sheet.h"
#include "screens/staff/me_screen.h"
#include "ui/rows_model.h"

namespace leave_rows {

inline constexpr char kLeavePath[] = "/api/v1/store/staff/leave";

// A number of days: a JSON number as is, else its text read as a decimal; 0 when unreadable.
double leaveDays(const QJsonValue& value);

}  // namespace leave_rows

// The Me tab's leave: the user's own leave (cancel while it waits), "Apply for
// leave" with the leave sheet, and the team's leave waiting for this user's
// decision. Every successful post loads the Me tab again. No busy state.
class LeaveRows : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(LeaveRowsController)
  Q_PROPERTY(MeScreen* screen READ screen WRITE setScreen NOTIFY changed)
  // [{id, title, subtitle, pending}], at most 6.
  Q_PROPERTY(RowsModel* leaves READ leavesModel CONSTANT)
  // [{id, title, subtitle}], all of them.
  Q_PROPERTY(RowsModel* team READ teamModel CONSTANT)
public:
  static constexpr int kShown = 6;

  explicit LeaveRows(QObject* parent = nullptr);

  MeScreen* screen() const { return screen_; }
  void setScreen(MeScreen* screen);
  QVariantList leaves() const;
  RowsModel* leavesModel() { return &leavesModel_; }
  QVariantList team() const;
  RowsModel* teamModel() { return &teamModel_; }
  // The codes the sheet offers: the answer's "leave_types", or ["casual"] without it.
  QStringList leaveTypes() const;

  // Posts a request or decision, says so and loads the Me tab again.
  QCoro::Task<> post(QString path, QJsonObject body, QString doneText);
  // Opens the leave sheet with `types` and posts what it closes with.
  QCoro::Task<> applyLeave(QStringList types);

  Q_INVOKABLE void tapApply();
  Q_INVOKABLE void cancel(const QString& id);
  Q_INVOKABLE void approve(const QString& id);
  Q_INVOKABLE void reject(const QString& id);

Q_SIGNALS:
  void changed();
  // The view shows this sheet; it calls send() or dismiss() on it.
  void sheetOpened(LeaveSheet* sheet);

private:
  QJsonObject employee() const;
  void decide(const QString& id, bool approve);

  QPointer<MeScreen> screen_;

  // The lists on screen, following the screen's changes.
  RowsModel leavesModel_{this, QStringLiteral("id")};
  RowsModel teamModel_{this, QStringLiteral("id")};
};
