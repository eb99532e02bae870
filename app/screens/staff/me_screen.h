#pragma once

#include "ui/view_question.h"
#include "ui/rows_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class BusinessApp;

// The Me tab's shared pieces: its backend paths, the labels its rows and sheets
// show, and the location provider of its check-in.
namespace me_screen {

inline constexpr char kStaffMePath[] = "/api/v1/store/staff/me";
inline constexpr char kToolsPath[] = "/api/v1/store/tools";

// Leave type and status codes to their labels; unknown codes as they came.
QString leaveType(const QString& code);
QString leaveStatus(const QString& code);
// 1 to 12 give the month's name; any other number that number as text.
QString monthName(int month);

// Gives the location sent with a check: {"lat", "lng", "acc"}, or {} when none
// could be had. Never fails.
using Locator = std::function<QCoro::Task<QJsonObject>()>;

// The location provider of the Me tab, process-wide and replaceable (tests); it
// starts as checkin::locateWith(location::current()).
extern Locator locate;

}  // namespace me_screen

// The "me" tab: who is signed in, the day's check-in and check-out, the month's
// attendance, notices, the work links, the website's business tools and the
// settings (receipt printer, catalogue refresh, language, sign-out). Its data
// comes from GET "/api/v1/store/staff/me" and "/api/v1/store/tools" only.
//
// Pages of other areas open through openScreen(): the view opens the page of that
// key over the home.
class MeScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(MeScreenController)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // The staff answer as it came ({} until loaded), for the leave and payslip rows.
  Q_PROPERTY(QVariantMap me READ meMap NOTIFY changed)
  Q_PROPERTY(QString profileTitle READ profileTitle NOTIFY changed)
  Q_PROPERTY(QString profileSubtitle READ profileSubtitle NOTIFY changed)
  // The check panel.
  Q_PROPERTY(QString checkIcon READ checkIcon NOTIFY changed)
  Q_PROPERTY(QString todayText READ todayText NOTIFY changed)
  Q_PROPERTY(QString monthText READ monthText NOTIFY changed)
  Q_PROPERTY(QString checkText READ checkText NOTIFY changed)  // empty: no button
  // The employee record.
  Q_PROPERTY(bool hasEmployee READ hasEmployee NOTIFY changed)
  Q_PROPERTY(QString present READ present NOTIFY changed)
  Q_PROPERTY(QString half READ half NOTIFY changed)
  Q_PROPERTY(QString absent READ absent NOTIFY changed)
  Q_PROPERTY(bool hasPayslips READ hasPayslips NOTIFY changed)
  // [{title, content, urgent}], at most 5.
  Q_PROPERTY(RowsModel* notices READ noticesModel CONSTANT)
  Q_PROPERTY(bool showWork READ showWork NOTIFY changed)
  Q_PROPERTY(bool canWorklist READ canWorklist NOTIFY changed)
  Q_PROPERTY(bool canHeld READ canHeld NOTIFY changed)
  Q_PROPERTY(int worklistCount READ worklistCount NOTIFY changed)
  // [{key, path, icon, label}] in the order received.
  Q_PROPERTY(RowsModel* tools READ toolsModel CONSTANT)
  Q_PROPERTY(bool canPrinter READ canPrinter NOTIFY changed)
  Q_PROPERTY(bool canRefresh READ canRefresh NOTIFY changed)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
  Q_PROPERTY(QString refreshSubtitle READ refreshSubtitle NOTIFY changed)
  Q_PROPERTY(int languageIndex READ languageIndex NOTIFY changed)
  Q_PROPERTY(int waiting READ waiting NOTIFY changed)
  Q_PROPERTY(QString signOutSubtitle READ signOutSubtitle NOTIFY changed)
public:
  explicit MeScreen(QObject* parent = nullptr);
  MeScreen(BusinessApp* app, QObject* parent);

  const std::optional<QJsonObject>& me() const { return me_; }
  const QList<QJsonObject>& tools() const { return tools_; }
  bool loaded() const { return me_.has_value(); }
  QString error() const;
  bool busy() const { return busy_; }
  QVariantMap meMap() const;
  QString profileTitle() const;
  QString profileSubtitle() const;
  QString checkIcon() const;
  QString todayText() const;
  QString monthText() const;
  QString checkText() const;
  bool hasEmployee() const;
  QString present() const { return employeeCount("present"); }
  QString half() const { return employeeCount("half"); }
  QString absent() const { return employeeCount("absent"); }
  bool hasPayslips() const;
  QVariantList notices() const;
  RowsModel* noticesModel() { return &noticesModel_; }
  bool showWork() const { return canWorklist() || canHeld(); }
  bool canWorklist() const;
  bool canHeld() const;
  int worklistCount() const;
  QVariantList toolList() const;
  RowsModel* toolsModel() { return &toolsModel_; }
  bool canPrinter() const;
  bool canRefresh() const;
  bool refreshing() const;
  QString refreshSubtitle() const;
  int languageIndex() const;
  int waiting() const;
  QString signOutSubtitle() const;

  // A tool's icon key to the icon shown (a Material icon name); unknown keys give open_in_new.
  static QString icon(const QString& key);

  // Fills `me` and `tools`, or sets `error` and keeps what was shown.
  QCoro::Task<> load();
  // Check-in (true) or check-out with the device's location when it can be had.
  QCoro::Task<> check(bool checkIn);
  // Refreshes the catalogue and says how it went.
  QCoro::Task<> refreshCatalog();
  // Asks, then stops the automatic sending of bills and ends the session.
  QCoro::Task<> signOut();

  Q_INVOKABLE void reload();
  Q_INVOKABLE void tapCheck();
  Q_INVOKABLE void openTool(const QString& path);
  Q_INVOKABLE void tapRefresh();
  Q_INVOKABLE void chooseLanguage(int index);
  Q_INVOKABLE void tapSignOut();
  Q_INVOKABLE void signOutAnswered(bool yes) { signOutQuestion_.answer(yes); }

  Q_INVOKABLE void openPrinter();
  Q_INVOKABLE void openWorklist();
  Q_INVOKABLE void openHeld();
  Q_INVOKABLE void openPayslip(const QString& id);
  // The page of that key, opened for openScreen(), has closed.
  Q_INVOKABLE void otherClosed(const QString& page);

Q_SIGNALS:
  void changed();
  // The sign-out question; the view answers through signOutAnswered().
  void askSignOut(const QString& title, const QString& text);
  // Open the page of the key `page` with these properties.
  void openScreen(const QString& page, const QVariantMap& properties);

private:
  QJsonObject employee() const;
  QString employeeCount(const char* key) const;

  QPointer<BusinessApp> app_;
  std::optional<QJsonObject> me_;
  QList<QJsonObject> tools_;
  std::optional<QString> error_;  // untranslated: a backend message or a fixed text
  bool busy_ = false;
  quint64 loadSeq_ = 0;
  ViewQuestion signOutQuestion_;

  // The lists on screen, following the screen's changes.
  RowsModel noticesModel_{this, QString()};
  RowsModel toolsModel_{this};
};
