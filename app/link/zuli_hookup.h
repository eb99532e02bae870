#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <optional>

class Api;
class Clock;
class Preferences;
class Session;

// The link the app was started with: a home tab to open and values passed along.
struct ZuliLinkIn {
  QString tab;
  QMap<QString, QString> values;
  bool isEmpty() const { return tab.isEmpty() && values.isEmpty(); }
};

namespace zuli_link {

// The start-up link; on this system the app is never started with one.
QCoro::Task<ZuliLinkIn> initialZuliLink();

}  // namespace zuli_link

namespace zuli_hookup {

// Hands the suite link what it works with: its own HTTP client over the backend
// client's network access manager (same base URL and CAs, never its session) and
// the preferences store; installs the placements and the name-plate design over that
// client. Runs once at start-up, before hookUpZuli.
void setUp(Api* api, Preferences* prefs, Clock* clock);
// The preferences store of the suite link; null before setUp (tests set their own).
Preferences* prefs();
void setPrefs(Preferences* prefs);

// Tells the suite apps page which profile values this app knows (the session's
// business name) and hands the start-up link's tab, if any, to the home shell.
// Returns at once; the link is handled once it has been read.
void hookUpZuli(Session* session);

// The home tab keys a link may ask for.
bool isLinkTab(const QString& key);
// What the hook-up does with a link that has arrived.
void handleLink(const ZuliLinkIn& link);

}  // namespace zuli_hookup

// Push messages of the suite; this system has none.
class ZuliPush {
public:
  // Completes at once with none and changes nothing.
  static QCoro::Task<std::optional<QString>> start();
};
