/*
 * Turns the staff answer, the session, the catalogue and the bill queue into the values the Me tab
 * shows, and runs its actions as coroutines. load() fetches the answer and the tool list and
 * applies both or neither; check() posts a check-in or check-out and replaces only "today" in the
 * answer held. loadSeq_ ties the two together, so an older load cannot overwrite a newer result.
 * The getters compute from the current state at each call, and changed tells the view to read them
 * again. The tap methods start their work without waiting for it.
 */
#include "screens/staff/me_screen.h"

#include "api/api.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/money.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "screens/bills/bills_screen.h"
#include "screens/staff/checkin.h"
#include "screens/staff/web_link.h"
#include "ui/snack_bar.h"
#include "base/json_writer.h"

#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QSet>

namespace {

const QString kOffline = QString::fromUtf8(QT_TR_NOOP("Could not reach TALVEX — check your internet connection."));
const QString kLoadOffline = QString::fromUtf8(QT_TR_NOOP("Offline — check-in, leave and payslips need the internet."));
const QString kWorklistFile = QStringLiteral("WorklistScreen.qml");
const QString kHeldFile = QStringLiteral("HeldScreen.qml");
const QString kPayslipFile = QStringLiteral("PayslipScreen.qml");
const QString kPrinterFile = QStringLiteral("ReceiptPrinterScreen.qml");
constexpr int kNoticesShown = 5;

const QSet<QString>& toolIcons() {
  static const QSet<QString> icons{
      "inventory_2", "people",    "local_shipping", "insights",   "account_balance_wallet", "shopping_bag",
      "local_offer", "hub",       "factory",        "build",      "event",                  "code",
      "school",      "home_work", "eco",            "cake",       "fact_check",             "dashboard",
      "account_balance", "badge", "checklist",      "notifications", "sell",                "celebration",
      "assignment_return", "qr_code", "outbox",     "storefront", "print",                  "pin_drop",
      "account_tree"};
  return icons;
}

// Entries that are not objects are dropped, and a value that is not an array gives an empty list.
QList<QJsonObject> objectsOf(const QJsonValue& list) {
  QList<QJsonObject> out;
  for (const QJsonValue& v : list.toArray())
    if (v.isObject())
      out << v.toObject();
  return out;
}

}  // namespace

namespace me_screen {

QString valueText(const QJsonValue& value, const QString& missing) {
  switch (value.type()) {
  case QJsonValue::String:
    return value.toString();
  case QJsonValue::Double:
    // The shortest text that reads back as the same number: 3 gives "3" and 0.5 gives "0.5". Large
    // numbers can come out in exponent form, so this does not suit ids.
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
  case QJsonValue::Bool:
    return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  // Null, undefined, arrays and objects all end here.
  default:
    return missing;
  }
}

}  // namespace me_screen

MeScreen::MeScreen(QObject* parent) : MeScreen(BusinessApp::instance(), parent) {}

MeScreen::MeScreen(BusinessApp* app, QObject* parent) : QObject(parent), app_(app) {
  i18n::retranslates(this, &MeScreen::changed);
  // Without an app the object stays usable: nothing is connected, and the getters that need the
  // app give empty, false or zero.
  if (!app)
    return;
  // The tab reads the shared objects while it builds: any change of theirs shows.
  connect(app->session(), &Session::changed, this, &MeScreen::changed);
  connect(app->catalog(), &Catalog::changed, this, &MeScreen::changed);
  connect(app->queue(), &BillQueue::changed, this, &MeScreen::changed);
}

// The message is stored untranslated and translated when read, so an error on screen follows a
// language change.
QString MeScreen::error() const { return error_ ? i18n::t(*error_) : QString(); }

QVariantMap MeScreen::meMap() const { return me_ ? me_->toVariantMap() : QVariantMap(); }

QJsonObject MeScreen::employee() const {
  return me_ ? me_->value(QLatin1String("employee")).toObject() : QJsonObject();
}

// An empty object still counts as an employee, which employee() alone could not tell from none.
bool MeScreen::hasEmployee() const { return me_ && me_->value(QLatin1String("employee")).isObject(); }

QString MeScreen::employeeCount(const char* key) const {
  return me_screen::valueText(employee().value(QLatin1String(key)), QStringLiteral("0"));
}

bool MeScreen::hasPayslips() const { return !employee().value(QLatin1String("payslips")).toArray().isEmpty(); }

QString MeScreen::profileTitle() const {
  const QJsonValue name = employee().value(QLatin1String("name"));
  // The user name stands in when the answer has no name, an empty one, or one that is not text.
  if (name.isString() && !name.toString().isEmpty())
    return name.toString();
  return app_ ? app_->session()->username() : QString();
}

QString MeScreen::profileSubtitle() const {
  if (!app_)
    return QString();
  const Session* s = app_->session();
  return s->businessName() + QStringLiteral(" · ") + (s->isOwner() ? i18n::t("Owner / manager") : i18n::t("Staff"));
}

QString MeScreen::checkIcon() const {
  // Before the first answer a null value goes in, which dayOf() reads as not checked in; the icon
  // is then "login" while the texts beside it are empty.
  return checkin::icon(checkin::dayOf(me_ ? me_->value(QLatin1String("today")) : QJsonValue()));
}

QString MeScreen::todayText() const {
  return me_ ? checkin::todayText(me_->value(QLatin1String("today"))) : QString();
}

QString MeScreen::monthText() const { return me_ ? checkin::monthText(*me_) : QString(); }

QString MeScreen::checkText() const {
  return me_ ? checkin::buttonText(checkin::dayOf(me_->value(QLatin1String("today")))) : QString();
}

QVariantList MeScreen::notices() const {
  QVariantList out;
  if (!me_)
    return out;
  const QJsonArray list = me_->value(QLatin1String("notices")).toArray();
  // Of 7 notices the first 5 are kept, in the answer's order.
  for (qsizetype i = 0; i < list.size() && i < kNoticesShown; ++i) {
    const QJsonObject n = list.at(i).toObject();
    const QString priority = n.value(QLatin1String("priority")).toString();
    out << QVariantMap{{QStringLiteral("title"), me_screen::valueText(n.value(QLatin1String("title")))},
                       {QStringLiteral("content"), me_screen::valueText(n.value(QLatin1String("content")))},
                       {QStringLiteral("urgent"), priority == QLatin1String("high") || priority == QLatin1String("urgent")}};
  }
  return out;
}

bool MeScreen::canWorklist() const { return app_ && app_->session()->can(QStringLiteral("worklist")); }

bool MeScreen::canHeld() const { return app_ && app_->session()->can(QStringLiteral("owner")); }

int MeScreen::worklistCount() const {
  if (!me_)
    return 0;
  // The int limits are passed so that the cast cannot overflow; when no whole number comes back,
  // the count is 0.
  return int(money::whole(me_->value(QLatin1String("worklist")), std::numeric_limits<int>::min(),
                          std::numeric_limits<int>::max())
                 .value_or(0));
}

QString MeScreen::icon(const QString& key) {
  // A listed name such as "school" is kept; one not in toolIcons() becomes "open_in_new", so no
  // unlisted name reaches the view.
  return toolIcons().contains(key) ? key : QStringLiteral("open_in_new");
}

QVariantList MeScreen::toolList() const {
  QVariantList out;
  for (const QJsonObject& tool : tools_) {
    const QString path = me_screen::valueText(tool.value(QLatin1String("path")));
    out << QVariantMap{{QStringLiteral("key"), QStringLiteral("tool-") + path},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("icon"), icon(tool.value(QLatin1String("icon")).toString())},
                       {QStringLiteral("label"), i18n::t(me_screen::valueText(tool.value(QLatin1String("label"))))}};
  }
  return out;
}

bool MeScreen::canPrinter() const { return app_ && app_->session()->can(QStringLiteral("till")); }

bool MeScreen::canRefresh() const {
  return app_ && (app_->session()->can(QStringLiteral("till")) || app_->session()->can(QStringLiteral("stock")));
}

// Asks the catalogue itself instead of keeping a flag here, so a refresh started elsewhere also
// shows and also holds back refreshCatalog().
bool MeScreen::refreshing() const { return app_ && app_->catalog()->loading(); }

QString MeScreen::refreshSubtitle() const {
  if (!app_)
    return QString();
  const Catalog* catalog = app_->catalog();
  QString text = QString::number(catalog->count()) + QLatin1Char(' ') + i18n::t("products on this phone");
  // Without a load time the product count stands alone. hm() takes its time as text, so the stamp
  // is first written out as UTC in ISO form.
  if (const auto& at = catalog->at())
    text += QStringLiteral(" · ") + bills_screen::dayLabel(*at) + QLatin1Char(' ') +
            bills_screen::hm(at->toUTC().toString(Qt::ISODateWithMs));
  return text;
}

int MeScreen::languageIndex() const {
  const QString code = i18n::appLang().code();
  const auto& list = i18n::languages();
  for (int i = 0; i < list.size(); ++i)
    if (code == QLatin1String(list.at(i).code))
      return i;
  // A current language that is not in the list shows as the first entry.
  return 0;
}

// Asks for the scope of the current session, so the count follows whoever is signed in.
int MeScreen::waiting() const { return app_ ? app_->queue()->waitingFor(app_->session()->scope()) : 0; }

QString MeScreen::signOutSubtitle() const {
  const int n = waiting();
  if (n < 1)
    return QString();
  return QString::number(n) + QLatin1Char(' ') + i18n::t("bills are still waiting to be sent — they stay on this phone.");
}

QCoro::Task<> MeScreen::load() {
  if (!app_)
    co_return;
  QPointer<MeScreen> self(this);
  // Kept in a local because the tab may be destroyed during the first request, and the second must
  // then not read app_.
  Api* api = app_->api();
  // Numbers this load. With loads 4 and 5 under way, 4 is dropped whether it ends before or after
  // 5, because loadSeq_ is already 5. A check that succeeds raises the number as well.
  const quint64 seq = ++loadSeq_;
  std::optional<QJsonObject> me;
  QJsonObject tools;
  std::optional<QString> failure;
  try {
    // Both results stay in locals until both requests have succeeded, so a failure of the second
    // leaves no new answer beside an old tool list.
    me = co_await api->get(QString::fromLatin1(me_screen::kStaffMePath));
    tools = co_await api->get(QString::fromLatin1(me_screen::kToolsPath));
  } catch (const ApiException& e) {
    failure = e.message;
  } catch (...) {
    failure = kLoadOffline;
  }
  // A newer load, or a check's answer, has been applied meanwhile: this one is stale.
  if (!self || seq != loadSeq_)
    co_return;
  if (failure) {
    error_ = failure;  // what was shown stays
  } else {
    me_ = me;
    tools_ = objectsOf(tools.value(QLatin1String("tools")));
    error_.reset();
  }
  Q_EMIT changed();
}

QCoro::Task<> MeScreen::check(bool checkIn) {
  if (!app_ || busy_)
    co_return;
  QPointer<MeScreen> self(this);
  // Set before the first co_await, so a second tap during the location lookup is turned away.
  busy_ = true;
  Q_EMIT changed();
  // Awaited outside the try below, so a locator has to answer {} rather than throw, as
  // locateWith() does.
  const QJsonObject location = co_await me_screen::locate();
  if (!self)
    co_return;
  Api* api = app_ ? app_->api() : nullptr;
  std::optional<QJsonObject> answer;
  // Preset to the offline text, so the catch-all below can stay empty; it also serves when there
  // is no app left to post through.
  QString failure = kOffline;
  try {
    if (api)
      answer = co_await api->postJson(QString::fromLatin1(checkIn ? checkin::kInPath : checkin::kOutPath),
                                      checkin::body(location));
  } catch (const ApiException& e) {
    failure = e.message;
  } catch (...) {
  }
  if (!self)
    co_return;
  if (answer) {
    snack::show(checkin::doneText(checkIn, location));
    if (me_) {
      // Only the day's record is replaced; the rest of the answer, "month_days" included, stays as
      // last loaded.
      me_->insert(QStringLiteral("today"), answer->value(QLatin1String("today")));
      ++loadSeq_;  // a load that started before this check must not bring back the old day
    }
  } else {
    snack::show(i18n::t(failure));
  }
  // Reached on success and on failure alike; the returns after each wait above are taken only when
  // this object is gone.
  busy_ = false;
  Q_EMIT changed();
}

QCoro::Task<> MeScreen::refreshCatalog() {
  if (!app_ || refreshing())
    co_return;
  QPointer<MeScreen> self(this);
  bool ok = true;
  try {
    co_await app_->catalog()->refresh(app_->api());
  } catch (...) {
    ok = false;  // never the backend's own message here
  }
  if (self)
    snack::show(ok ? i18n::t("Products and prices are up to date.") : i18n::t(kOffline));
}

QCoro::Task<> MeScreen::signOut() {
  if (!app_)
    co_return;
  QPointer<MeScreen> self(this);
  // ask() comes before the signal, so the question is already pending if a slot answers at once.
  auto answer = signOutQuestion_.ask();
  Q_EMIT askSignOut(i18n::t("Sign out?"),
                    waiting() > 0 ? i18n::t("Bills still waiting stay on this phone and are sent when you sign in here again.")
                                  : QString());
  const std::optional<QVariant> yes = co_await answer;
  // A closed question and a "no" both end here, before anything has been stopped.
  if (!self || !app_ || !yes || !yes->toBool())
    co_return;
  // The queue stops first: no automatic pass may start for a session being ended.
  // Waiting bills stay on the device and the cart is left as it is.
  app_->queue()->stopAuto();
  // Held in a local because this object is not tested again after logout() and may be gone by
  // then.
  Session* session = app_->session();
  co_await session->logout();
  // The user is forgotten either way; a token the credential store kept is told.
  if (session->tokenLeft())
    snack::show(i18n::t(Session::tokenLeftText()));
}

void MeScreen::reload() {
  auto run = load();  // runs on by itself
}

void MeScreen::tapCheck() {
  // Before the first answer the day is unknown, and dayOf() would take it for not checked in and
  // send a check-in.
  if (busy_ || !me_)
    return;
  auto run = check(checkin::dayOf(me_->value(QLatin1String("today"))) == checkin::Day::notIn);
}

void MeScreen::openTool(const QString& path) {
  auto run = web_link::open(path);  // no busy state: a second tap asks again
}

void MeScreen::tapRefresh() {
  auto run = refreshCatalog();
}

void MeScreen::chooseLanguage(int index) {
  const auto& list = i18n::languages();
  // An index outside the list, such as -1 for no selection, changes nothing.
  if (index < 0 || index >= list.size())
    return;
  auto run = i18n::setLang(QString::fromLatin1(list.at(index).code));
}

void MeScreen::tapSignOut() {
  auto run = signOut();
}

void MeScreen::openPrinter() { openOther(kPrinterFile); }

void MeScreen::openWorklist() { openOther(kWorklistFile); }

void MeScreen::openHeld() { openOther(kHeldFile); }

void MeScreen::openPayslip(const QString& id) { openOther(kPayslipFile, QVariantMap{{QStringLiteral("payslipId"), id}}); }

void MeScreen::otherClosed(const QString& file) {
  // Only the worklist can change what this tab shows.
  if (file == kWorklistFile)
    reload();
}

// Looks the screen up among the resources built into the program. A file that is not there gives
// an empty name, on which openOther() emits nothing, so the tap has no effect instead of opening a
// screen that cannot load.
QString MeScreen::moduleFile(const QString& file) {
  return QFile::exists(QStringLiteral(":/qt/qml/Tillora/screens/") + file) ? file : QString();
}

void MeScreen::openOther(const QString& file, const QVariantMap& properties) {
  if (!moduleFile(file).isEmpty())
    Q_EMIT openScreen(file, properties);
}
