/*
 * Fetches the placements from the backend, keeps the list and the closed ids in memory and in the
 * preferences, and turns loosely typed JSON into texts, colours, links and countdowns. start()
 * shows the stored list and today's closed ids first and then calls refresh(), whose answer
 * replaces the list. Members are replaced before their signal goes out, so a listener reads the
 * new state. The parsers answer bad input with none or an empty value.
 */
#include "link/places/zuli_places.h"

#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/url_opener.h"
#include "base/json_text.h"
#include "base/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

namespace zuli_places {

QString textOf(const QJsonValue& value) { return json_text::ofAny(value); }

// The space is left out of the percent-encoding and swapped afterwards, while a literal plus is
// already "%2B" by then: "a b+c" becomes "a b%2Bc" and then "a+b%2Bc".
QString queryComponent(const QString& text) {
  QByteArray out = text.toUtf8().toPercentEncoding(QByteArrayLiteral(" "));
  out.replace(' ', '+');
  return QString::fromLatin1(out);
}

QString s(const QJsonObject& item, const QString& key) { return textOf(item.value(key)).trimmed(); }

std::optional<QColor> hex(const QString& text) {
  // Exactly "#" and six hex digits: nothing after them, not even a line break.
  if (text.size() != 7 || text.front() != QLatin1Char('#'))
    return std::nullopt;
  for (qsizetype i = 1; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
      return std::nullopt;
  }
  // The checks above leave exactly six hex digits, so the conversion cannot fail: "#1a2B3c" gives
  // 0xFF1A2B3C.
  return QColor::fromRgb(QRgb(0xFF000000u | text.mid(1).toUInt(nullptr, 16)));
}

QList<QJsonObject> list(const QJsonValue& value) {
  QList<QJsonObject> out;
  if (!value.isArray())
    return out;
  for (const QJsonValue& v : value.toArray())
    if (v.isObject())
      out.append(v.toObject());
  return out;
}

QString today(const QDateTime& utcNow) {
  // A fixed shift of 19800 seconds is enough because India keeps no daylight saving; 18:30 UTC
  // already counts as the next day.
  return utcNow.toUTC().addSecs(5 * 3600 + 30 * 60).date().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QUrl> openable(const QString& link) {
  const QUrl url(link.trimmed(), QUrl::StrictMode);
  // A text without a scheme parses as a relative URL and is refused here.
  if (!url.isValid() || url.isRelative())
    return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("https") && scheme != QLatin1String("http") && scheme != QLatin1String("tel") &&
      scheme != QLatin1String("mailto"))
    return std::nullopt;
  return url;
}

QString picture(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
    return QString();
  return url.toString();
}

namespace {

std::optional<QDateTime> isoDateTime(QString text) {
  // A space between date and time reads like the "T".
  if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
    text[10] = QLatin1Char('T');
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid())
    return std::nullopt;
  return t;
}

}  // namespace

std::optional<QDateTime> countdownEnd(const QString& until) {
  if (until.isEmpty())
    return std::nullopt;
  // To the minute without a zone: India time.
  if (auto t = isoDateTime(until + QStringLiteral(":00+05:30")))
    return t;
  // Reached when the added seconds and zone do not parse, as with a text that already carries its
  // own; a time without a zone is then read as local time.
  return isoDateTime(until);
}

QString countdownText(const QString& until, const QString& after, const QDateTime& now) {
  const auto end = countdownEnd(until);
  if (!end)
    return after;
  // Exactly zero left still counts as running and reads "0h 0m"; only a negative rest gives the
  // closing text.
  const qint64 left = now.msecsTo(*end);
  if (left < 0)
    return after;
  // Rounded down to whole minutes: 93,900,000 ms are 1565 minutes, so 1 day, 26 % 24 = 2 hours and
  // 5 minutes, "1d 2h 5m".
  const qint64 minutes = left / 60000;
  const qint64 days = minutes / (24 * 60);
  const qint64 hours = (minutes / 60) % 24;
  QString text;
  if (days >= 1)
    text = QString::number(days) + QStringLiteral("d ");
  return text + QString::number(hours) + QStringLiteral("h ") + QString::number(minutes % 60) + QStringLiteral("m");
}

std::optional<QJsonObject> objectOf(const QByteArray& body) {
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder works lazily: assigning to a QString runs it, so hasError() may only be asked
  // afterwards.
  const QString text = decode(body);
  if (decode.hasError())
    return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  if (!doc.isObject())
    return std::nullopt;
  return doc.object();
}

}  // namespace zuli_places

namespace {

// Becomes null by itself when the installed object is destroyed, so instance() never returns a
// dangling pointer.
QPointer<ZuliPlaces> g_places;

}  // namespace

ZuliPlaces::ZuliPlaces(Preferences* prefs, Clock* clock, ZuliGet get, QObject* parent)
    : QObject(parent), prefs_(prefs), clock_(clock), get_(std::move(get)) {}

ZuliPlaces* ZuliPlaces::instance() { return g_places; }

void ZuliPlaces::install(ZuliPlaces* places) { g_places = places; }

QString ZuliPlaces::today() const {
  return zuli_places::today(clock_ ? clock_->now() : QDateTime::currentDateTimeUtc());
}

void ZuliPlaces::start() {
  if (started_)
    return;
  // Set before any signal, so a listener that calls start() again returns at once.
  started_ = true;
  if (!prefs_)
    return;
  // The language of the first start serves the whole run.
  lang_ = prefs_->getString(QStringLiteral("app_lang")).value_or(QStringLiteral("en"));
  if (const auto stored = prefs_->getString(zuli_places::kListKey + lang_)) {
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    items_ = zuli_places::list(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue());
    Q_EMIT itemsChanged();
  }
  const QString day = today();
  QSet<QString> closed;
  // A closed id counts only when its stored value is today's date; entries of other days stay
  // stored but are ignored.
  for (const QString& key : prefs_->keys())
    if (key.startsWith(zuli_places::kClosedKey) && prefs_->getString(key) == day)
      closed.insert(key.mid(zuli_places::kClosedKey.size()));
  if (!closed.isEmpty()) {
    closed_ = closed;
    Q_EMIT closedChanged();
  }
  refresh(lang_);
}

QCoro::Task<> ZuliPlaces::refresh(QString lang) {
  if (!get_)
    co_return;
  // Each call takes a new number, and after the wait only the latest may go on: with calls 1 and 2
  // under way, the answer to 1 is dropped even if it arrives last.
  const int seq = ++refreshSeq_;
  QPointer<ZuliPlaces> self(this);
  const QString path = QStringLiteral("/api/v1/apps/placements?app=") +
                       zuli_places::queryComponent(QStringLiteral("business")) + QStringLiteral("&lang=") +
                       zuli_places::queryComponent(lang);
  const std::optional<QByteArray> body = co_await get_(path, 8000);
  // `self` is tested first, because reading refreshSeq_ of a destroyed object would be invalid.
  if (!self || seq != refreshSeq_ || !body)
    co_return;
  const auto answer = zuli_places::objectOf(*body);
  if (!answer || answer->value(QStringLiteral("ok")) != QJsonValue(true))
    co_return;
  const QJsonValue items = answer->value(QStringLiteral("items"));
  items_ = zuli_places::list(items);
  Q_EMIT itemsChanged();
  // The list is stored as received, under the requested language; start() filters it through
  // list() again.
  if (prefs_)
    co_await prefs_->set(zuli_places::kListKey + lang, QString::fromUtf8(json_writer::value(items)));
}

QCoro::Task<> ZuliPlaces::close(QString id) {
  // Memory and signal come before the write, so the placement disappears without waiting for the
  // preferences.
  QSet<QString> closed = closed_;
  closed.insert(id);
  closed_ = closed;
  Q_EMIT closedChanged();
  if (prefs_)
    co_await prefs_->set(zuli_places::kClosedKey + id, today());
}

QCoro::Task<> ZuliPlaces::open(QString url) {
  const auto link = zuli_places::openable(url);
  UrlOpener* opener = url_opener::current();
  if (!link || !opener)
    co_return;
  try {
    co_await opener->openExternal(*link);
  } catch (...) {
    // A link that does not open does nothing.
  }
}
