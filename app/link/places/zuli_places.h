#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class Clock;
class Preferences;

// A GET of the suite link against the backend: the path with its query, the time
// limit in ms; gives the body of a 200 answer, none for anything else or no answer.
using ZuliGet = std::function<QCoro::Task<std::optional<QByteArray>>(QString pathAndQuery, int timeoutMs)>;

// Reading placement objects: texts, colours, links, pictures and countdowns.
namespace zuli_places {

// A JSON value as text: strings as they are, numbers without needless decimals,
// booleans as "true"/"false", lists and objects as compact JSON; "" when missing or null.
QString textOf(const QJsonValue& value);
// A text as a URI query component: UTF-8, percent-encoded, a space as "+".
QString queryComponent(const QString& text);
// A placement value as trimmed text.
QString s(const QJsonObject& item, const QString& key);
// "#RRGGBB" in either case gives that colour, opaque; anything else none.
std::optional<QColor> hex(const QString& text);
// The object elements of a JSON list, in order; anything else gives none.
QList<QJsonObject> list(const QJsonValue& value);
// The JSON object of a body (an answer or a stored copy); a body that is not valid UTF-8
// or not an object counts as none.
std::optional<QJsonObject> objectOf(const QByteArray& body);
// The India-time date of a UTC moment, "YYYY-MM-DD".
QString today(const QDateTime& utcNow);
// A link that may be opened: trimmed, parsed, and of the schemes https, http, tel or mailto.
std::optional<QUrl> openable(const QString& link);
// A picture address that may be loaded: http or https only; else "".
QString picture(const QString& address);
// The end of a countdown: the text as India time to the minute, else as a complete date and time.
std::optional<QDateTime> countdownEnd(const QString& until);
// "1d 2h 5m", "0h 59m", or `after` once the end has passed or cannot be read.
QString countdownText(const QString& until, const QString& after, const QDateTime& now);

inline const QString kListKey = QStringLiteral("zuli.places.");
inline const QString kClosedKey = QStringLiteral("zuli.places.closed.");

}  // namespace zuli_places

// The server-driven placements: the list for the run's language and the ids closed
// today (India time). One instance serves the process (instance()); every host reads it.
class ZuliPlaces : public QObject {
  Q_OBJECT
public:
  ZuliPlaces(Preferences* prefs, Clock* clock, ZuliGet get, QObject* parent = nullptr);

  // The process-wide placements; null until one is installed.
  static ZuliPlaces* instance();
  static void install(ZuliPlaces* places);

  const QList<QJsonObject>& items() const { return items_; }
  const QSet<QString>& closed() const { return closed_; }
  bool started() const { return started_; }
  const QString& language() const { return lang_; }

  // Once per instance: the stored language, its stored list, today's closed ids,
  // then a refresh that nobody waits for.
  void start();
  // Fetches the placements of a language; only a good answer replaces the list and its stored copy.
  QCoro::Task<> refresh(QString lang);
  // Hides a placement for the rest of the India-time day, here and in later runs of that day.
  QCoro::Task<> close(QString id);
  // Opens a link of an allowed scheme; anything else and any failure is ignored.
  static QCoro::Task<> open(QString url);
  // Today's India-time date, "YYYY-MM-DD".
  QString today() const;

  Clock* clock() const { return clock_; }

Q_SIGNALS:
  void itemsChanged();
  void closedChanged();

private:
  Preferences* prefs_;
  Clock* clock_;
  ZuliGet get_;
  QList<QJsonObject> items_;
  QSet<QString> closed_;
  bool started_ = false;
  QString lang_;
  int refreshSeq_ = 0;
};
