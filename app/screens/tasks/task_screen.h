#pragma once

#include "ui/rows_model.h"

#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AllocateSheet;
class Api;
class Clock;
class OrderedJsonObject;

// The pieces of one worklist task that need no screen: its stage, the history
// kinds, dates as the task screen shows them, and the actions its "can" offers.
namespace task_screen {

inline constexpr char kListPath[] = "/api/v1/store/worklist";
// "No colour of its own" in the display rows: fully transparent.
extern const QColor kNone;
// "/api/v1/store/worklist/" + id
QString taskPath(qint64 id);

// "assigned_to" as text; "" when missing.
QString assignedTo(const QJsonObject& task);
// Raised 0, Allocated 1, Working 2, Reported 3, Closed 4.
int taskStage(const QJsonObject& task);

// The translated label of a history kind; an unknown kind as it came.
QString kindLabel(const QString& kind);
QColor kindColor(const QString& kind);
QString kindIcon(const QString& kind);  // a Material icon name

// The calendar date of an ISO-8601 date or date-time as written (no zone shift).
std::optional<QDate> dateOf(const std::optional<QString>& text);
// "DD-MM-YYYY" of an ISO-8601 date or date-time as written (no zone shift); "" when
// there is none or it does not parse.
QString dmy(const std::optional<QString>& text);
// "DD-MM HH:MM" in India time; "" when there is none or it does not parse.
QString whenIst(const std::optional<QString>& text);
// The text of a JSON value that is a string; none otherwise.
std::optional<QString> textOf(const QJsonValue& value);

// The task's priority: 3 when missing.
double priorityOf(const QJsonObject& task);
// A text key that is present and not empty after trimming.
bool filled(const QJsonObject& task, const char* key);

// The "can" entries, each compared as a text.
QStringList canOf(const QJsonObject& task);

// A button of the bottom bar.
struct BarAction {
  QString action;  // the "can" entry and the body's "action"
  QString key;     // objectName
  QString label;   // translated
  QString icon;
  bool filled = false;
  QColor color;      // the button's colour; kNone for the theme's
  QColor textColor;  // kNone for the theme's
};
// The buttons "can" offers, in the bar's order (assign, update, sendback, report, done).
QList<BarAction> barActions(const QJsonObject& task);
// The app-bar menu's entries ("snooze", "dismiss"), in that order.
QStringList menuActions(const QJsonObject& task);
QString menuLabel(const QString& action);

}  // namespace task_screen

// One task of the worklist: what is to be done, its stage, who has it, its history,
// the website page for the work, and the actions the backend allows the user. It
// closes with true when an action succeeded during the visit.
class TaskScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TaskScreenController)
  // The task's id (a whole number; QML numbers are doubles).
  Q_PROPERTY(double taskId READ taskIdNumber WRITE setTaskIdNumber NOTIFY updated)
  Q_PROPERTY(bool loaded READ loaded NOTIFY updated)
  Q_PROPERTY(bool loading READ loading NOTIFY updated)
  Q_PROPERTY(QString error READ errorText NOTIFY updated)
  Q_PROPERTY(bool busy READ busy NOTIFY updated)
  Q_PROPERTY(bool changed READ changed NOTIFY updated)
  Q_PROPERTY(QString title READ title NOTIFY updated)
  Q_PROPERTY(QColor flagColor READ flagColor NOTIFY updated)
  // [{text, color}] in the card's order.
  Q_PROPERTY(RowsModel* chips READ chipsModel CONSTANT)
  Q_PROPERTY(QString detail READ detail NOTIFY updated)
  Q_PROPERTY(bool hasUrl READ hasUrl NOTIFY updated)
  // The banner: "" for none.
  Q_PROPERTY(QString bannerText READ bannerText NOTIFY updated)
  Q_PROPERTY(QColor bannerColor READ bannerColor NOTIFY updated)
  Q_PROPERTY(QString bannerIcon READ bannerIcon NOTIFY updated)
  Q_PROPERTY(int stage READ stage NOTIFY updated)
  // [{key, icon, label, value, color}] of the rows shown; color kNone for none.
  Q_PROPERTY(RowsModel* infoRows READ infoRowsModel CONSTANT)
  // [{icon, color, head, sub}] in the order sent.
  Q_PROPERTY(RowsModel* history READ historyModel CONSTANT)
  // [{action, key, label, icon, filled, color, textColor}] of the bottom bar.
  Q_PROPERTY(RowsModel* actions READ actionsModel CONSTANT)
  // The bottom bar is there: "can" is not empty (it may hold only menu entries).
  Q_PROPERTY(bool barShown READ barShown NOTIFY updated)
  // [{action, label}] of the app-bar menu.
  Q_PROPERTY(QVariantList menu READ menu NOTIFY updated)
public:
  // Takes the running app's Api.
  explicit TaskScreen(QObject* parent = nullptr);
  TaskScreen(Api* api, qint64 id, QObject* parent = nullptr);
  ~TaskScreen() override;

  qint64 id() const { return id_; }
  void setId(qint64 id);
  double taskIdNumber() const { return double(id_); }
  void setTaskIdNumber(double id) { setId(qint64(id)); }
  const std::optional<QJsonObject>& task() const { return task_; }
  const std::optional<QString>& error() const { return error_; }
  bool loaded() const { return task_.has_value(); }
  bool loading() const { return loads_ > 0; }
  QString errorText() const { return error_.value_or(QString()); }
  bool busy() const { return busy_; }
  bool changed() const { return changed_; }
  // Closed: results that arrive later are dropped.
  bool isClosed() const { return closed_; }

  QString title() const;
  QColor flagColor() const;
  QVariantList chips() const;
  RowsModel* chipsModel() { return &chipsModel_; }
  QString detail() const;
  bool hasUrl() const;
  QString bannerText() const;
  QColor bannerColor() const;
  QString bannerIcon() const;
  int stage() const;
  QVariantList infoRows() const;
  RowsModel* infoRowsModel() { return &infoRowsModel_; }
  QVariantList history() const;
  RowsModel* historyModel() { return &historyModel_; }
  QVariantList actions() const;
  RowsModel* actionsModel() { return &actionsModel_; }
  QVariantList menu() const;
  bool barShown() const { return task_ && !task_screen::canOf(*task_).isEmpty(); }

  // First show: the first load.
  Q_INVOKABLE void start();
  // Pull to refresh.
  Q_INVOKABLE void refresh();
  // "Open on the website to do it".
  Q_INVOKABLE void openWeb();
  // A bar button or a menu entry, by its "can" entry; ignored when "can" lacks it,
  // and a bar button also while an action runs.
  Q_INVOKABLE void act(const QString& action);
  // The back arrow or the system back: closes with `changed`.
  Q_INVOKABLE void back();

  QCoro::Task<> load();
  QCoro::Task<> open(QString path);
  // Asks a note, then posts {"action", "text"}; nothing when the dialog is cancelled.
  // Titles and labels are English and translated here.
  QCoro::Task<> text(QString action, QString title, QString hint, QString okLabel, QString snackText,
                     bool required = false);
  // "done": the wording follows "reported".
  QCoro::Task<> close();
  // Opens the allocate sheet, then posts its choice.
  QCoro::Task<> allocate();
  // Posts an action; `snackText` is English.
  QCoro::Task<> send(QString action, OrderedJsonObject body, QString snackText);

  // The clock "today" is read from for the allocate sheet (tests); else the app's.
  void setClock(const Clock* clock) { clock_ = clock; }

Q_SIGNALS:
  void updated();
  // The view pops the screen; `result` is what the opener receives.
  void closeRequested(bool result);
  // The view shows the sheet; it answers through the sheet's save() or cancel().
  void allocateOpened(AllocateSheet* sheet);

private:
  void closeWith(bool result);
  const Clock* clock() const;

  Api* api_ = nullptr;
  QPointer<AllocateSheet> sheet_;
  const Clock* clock_ = nullptr;
  qint64 id_ = 0;
  std::optional<QJsonObject> task_;
  std::optional<QString> error_;
  bool busy_ = false;
  bool changed_ = false;
  bool closed_ = false;
  bool started_ = false;
  int loads_ = 0;
  quint64 loadSeq_ = 0;
  quint64 appliedSeq_ = 0;

  // The lists on screen, following the screen's changes.
  RowsModel infoRowsModel_{this};
  RowsModel historyModel_{this, QString()};
  RowsModel chipsModel_{this, QString()};
  RowsModel actionsModel_{this};
};
