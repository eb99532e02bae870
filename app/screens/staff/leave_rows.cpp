/*
 * Builds the leave lists from the staff answer held by the Me tab, and posts requests,
 * cancellations and decisions. Both lists read the same employee object, so they are empty until
 * that answer has arrived. Everything sent runs through post(), which tells the outcome and, on
 * success, loads the tab again; the screen's changed signal is passed on from here, so no row is
 * ever edited in place. The tap methods start a coroutine and let it run on without waiting for
 * it.
 */
#include "screens/staff/leave_rows.h"

#include "api/api.h"
#include "api/api_exception.h"
#include "api/path_segment.h"
#include "business_app.h"
#include "data/money.h"
#include "data/product.h"
#include "i18n/i18n.h"
#include "screens/staff/leave_sheet.h"
#include "screens/staff/me_screen.h"
#include "ui/snack_bar.h"
#include "base/json_writer.h"

#include <QCoroSignal>
#include <QJsonArray>

#include <optional>

namespace {

const QString kOffline = QString::fromUtf8(QT_TR_NOOP("Could not reach TALVEX — check your internet connection."));

QString text(const QJsonObject& o, const char* key) {
  return me_screen::valueText(o.value(QLatin1String(key)));
}

// A leave's id: a whole number as its digits (never in exponent form), text as it came.
QString idOf(const QJsonObject& o) { return Product::asText(o.value(QLatin1String("id"))); }

QString daysText(const QJsonObject& o) {
  return money::qtyText(me_screen::leaveDays(o.value(QLatin1String("days")))) + QLatin1Char(' ') +
         i18n::t(QStringLiteral("days"));
}

// The path of one leave's action; the id stays one path segment whatever it holds.
QString leavePath(const QString& id, const char* action) {
  return QString::fromLatin1(me_screen::kLeavePath) + QLatin1Char('/') + path_segment::of(id) + QLatin1String(action);
}

QJsonObject decision(bool approve) {
  return QJsonObject{{QStringLiteral("action"), approve ? QStringLiteral("approve") : QStringLiteral("reject")}};
}

}  // namespace

namespace me_screen {

// An unknown code is shown as it came. The table is built once and holds English labels, so they
// are translated at each call and follow the current language.
QString leaveType(const QString& code) {
  static const QHash<QString, QString> labels{{"casual", "Casual leave"}, {"sick", "Sick leave"},
                                              {"earned", "Earned leave"}, {"unpaid", "Unpaid leave"},
                                              {"comp_off", "Comp-off"}};
  const auto it = labels.find(code);
  return it == labels.end() ? code : i18n::t(*it);
}

QString leaveStatus(const QString& code) {
  static const QHash<QString, QString> labels{
      {"pending", "waiting"}, {"approved", "approved"}, {"rejected", "rejected"}, {"cancelled", "cancelled"}};
  const auto it = labels.find(code);
  return it == labels.end() ? code : i18n::t(*it);
}

double leaveDays(const QJsonValue& value) {
  if (value.isDouble())
    return value.toDouble();
  return money::toD(value);
}

}  // namespace me_screen

// The row texts are translated while the lists are built, so a language change has to count as a
// change.
LeaveRows::LeaveRows(QObject* parent) : QObject(parent) { i18n::retranslates(this, &LeaveRows::changed); }

void LeaveRows::setScreen(MeScreen* screen) {
  if (screen_ == screen)
    return;
  // Cuts every connection from the old screen, so its later changes no longer reach these lists.
  if (screen_)
    disconnect(screen_, nullptr, this, nullptr);
  screen_ = screen;
  if (screen_)
    connect(screen_, &MeScreen::changed, this, &LeaveRows::changed);
  Q_EMIT changed();
}

QJsonObject LeaveRows::employee() const {
  if (!screen_ || !screen_->me())
    return {};
  return screen_->me()->value(QLatin1String("employee")).toObject();
}

QVariantList LeaveRows::leaves() const {
  QVariantList out;
  for (const QJsonValue& v : employee().value(QLatin1String("leaves")).toArray()) {
    // Counts the rows built: of 8 leaves in the answer, the first 6 are kept in the answer's
    // order.
    if (out.size() == kShown)
      break;
    const QJsonObject o = v.toObject();
    const QString status = text(o, "status");
    QVariantMap row;
    row.insert(QStringLiteral("id"), idOf(o));
    row.insert(QStringLiteral("title"), me_screen::leaveType(text(o, "type")) + QStringLiteral(" · ") + daysText(o));
    row.insert(QStringLiteral("subtitle"), text(o, "from") + QStringLiteral(" → ") + text(o, "to") +
                                               QStringLiteral(" · ") + me_screen::leaveStatus(status));
    // Compares the raw code, not the translated status, so it holds in every language.
    row.insert(QStringLiteral("pending"), status == QLatin1String("pending"));
    out << row;
  }
  return out;
}

QVariantList LeaveRows::team() const {
  QVariantList out;
  for (const QJsonValue& v : employee().value(QLatin1String("team_leave")).toArray()) {
    const QJsonObject o = v.toObject();
    QString subtitle = text(o, "from") + QStringLiteral(" → ") + text(o, "to");
    const QString reason = text(o, "reason");
    if (!reason.isEmpty())
      subtitle += QStringLiteral(" · ") + reason;
    QVariantMap row;
    row.insert(QStringLiteral("id"), idOf(o));
    row.insert(QStringLiteral("title"), text(o, "name") + QStringLiteral(" · ") +
                                            me_screen::leaveType(text(o, "type")) + QStringLiteral(" · ") +
                                            daysText(o));
    row.insert(QStringLiteral("subtitle"), subtitle);
    out << row;
  }
  return out;
}

QStringList LeaveRows::leaveTypes() const {
  if (!screen_ || !screen_->me())
    return {QStringLiteral("casual")};
  const QJsonValue types = screen_->me()->value(QLatin1String("leave_types"));
  // Only a missing or non-array value gives the default here; an empty array stays an empty list,
  // and the sheet then starts on "casual" by itself.
  if (!types.isArray())
    return {QStringLiteral("casual")};
  QStringList out;
  for (const QJsonValue& v : types.toArray())
    out << me_screen::valueText(v);
  return out;
}

// The arguments are taken by value because the coroutine outlives the call that starts it;
// references to a caller's temporaries would dangle after the first co_await.
QCoro::Task<> LeaveRows::post(QString path, QJsonObject body, QString doneText) {
  // A leave request goes with its keys in the order {"type", "from", "to", "reason"};
  // a decision is {"action"}, a cancellation {}.
  OrderedJsonObject ordered;
  for (const char* key : {"type", "from", "to", "reason", "action"})
    if (body.contains(QLatin1String(key)))
      ordered.add(key, body.value(QLatin1String(key)));
  QPointer<LeaveRows> self(this);
  // Either object may be destroyed while the post runs, so both are guarded. The screen loaded
  // afterwards is the one set at the start, even if setScreen() changes it meanwhile.
  QPointer<MeScreen> screen = screen_;
  BusinessApp* app = BusinessApp::instance();
  if (!app)
    co_return;
  std::optional<QString> failure;
  try {
    co_await app->api()->postJson(path, ordered);
    // No member is used here, so the outcome is told even when this object is gone.
    snack::show(i18n::t(doneText));
  } catch (const ApiException& e) {
    failure = i18n::t(e.message);
  } catch (...) {
    failure = i18n::t(kOffline);
  }
  if (failure) {
    snack::show(*failure);
    co_return;
  }
  if (self && screen)
    co_await screen->load();
}

QCoro::Task<> LeaveRows::applyLeave(QStringList types) {
  QPointer<LeaveRows> self(this);
  // The sheet is a child of this object and dies with it, so `self` must be tested after the wait
  // before the sheet is touched.
  auto* sheet = new LeaveSheet(types, this);
  Q_EMIT sheetOpened(sheet);
  // A slot of sheetOpened may finish the sheet at once; done has then already been emitted, and
  // waiting for it would never end.
  if (!sheet->finished())
    co_await qCoro(sheet, &LeaveSheet::done);
  if (!self)
    co_return;
  const std::optional<QJsonObject> request = sheet->result();
  // The result is copied first. Deletion is deferred because this code may still be running inside
  // the sheet's own done signal.
  sheet->deleteLater();
  if (request)
    co_await post(QString::fromLatin1(me_screen::kLeavePath), *request,
                  QString::fromUtf8("Leave applied — waiting for approval."));
}

void LeaveRows::tapApply() { auto run = applyLeave(leaveTypes()); }

void LeaveRows::cancel(const QString& id) {
  auto run = post(leavePath(id, "/cancel"), QJsonObject(), QStringLiteral("Leave cancelled."));
}

void LeaveRows::decide(const QString& id, bool approve) {
  auto run = post(leavePath(id, "/decide"), decision(approve),
                  approve ? QStringLiteral("Approved") : QStringLiteral("Rejected"));
}

void LeaveRows::approve(const QString& id) { decide(id, true); }

void LeaveRows::reject(const QString& id) { decide(id, false); }
