/*
 * Loads, checks and stores the help topics as JSON text in the preferences, and posts JSON bodies
 * to the help API. Stored text, built-in text and fetched text pass through the same decode(), so
 * an empty list is the sign of unusable topics. A refresh writes to the preferences after the
 * answer gave at least one topic, so a bad answer leaves the earlier ones in place.
 */
#include "link/help/zuli_help.h"

#include "link/zuli_hookup.h"
#include "link/zuli_http.h"
#include "platform/preferences.h"

#include <QJsonDocument>
#include <QStringDecoder>

namespace zuli_help {

namespace {

const QString kStored = QStringLiteral("zuli.help.topics");
constexpr int kTopicsLimitMs = 8000;
constexpr int kPostLimitMs = 30000;

// Stateless makes a sequence cut off at the end an error as well; the whole text is then refused
// instead of being shown with replacement characters.
std::optional<QString> utf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError())
    return std::nullopt;
  return text;
}

}  // namespace

QJsonArray decode(const QString& text) {
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  QJsonValue list;
  if (doc.isObject())
    list = doc.object().value(QLatin1String("topics"));
  else if (doc.isArray())
    list = doc.array();
  // toArray() gives an empty list for a missing or non-list value, so {"topics": 5} ends as no
  // topics.
  QJsonArray topics;
  for (const QJsonValue& item : list.toArray())
    if (item.isObject())
      topics.append(item);
  return topics;
}

QCoro::Task<QJsonArray> zuliHelpSaved() {
  Preferences* prefs = zuli_hookup::prefs();
  const auto stored = prefs ? prefs->getString(kStored) : std::nullopt;
  QJsonArray topics = stored ? decode(*stored) : QJsonArray();
  // Stored text that decodes to nothing counts as not stored.
  if (topics.isEmpty())
    topics = decode(builtInTopicsText());
  co_return topics;
}

QCoro::Task<std::optional<QJsonArray>> zuliHelpRefresh() {
  ZuliHttp* http = zuli_http::current();
  if (!http)
    co_return std::nullopt;
  const auto answer = co_await http->get(QStringLiteral("/api/v1/help/app/business"), kTopicsLimitMs);
  if (!answer || answer->status != 200)
    co_return std::nullopt;
  const auto text = utf8(answer->body);
  const QJsonArray topics = text ? decode(*text) : QJsonArray();
  if (topics.isEmpty())
    co_return std::nullopt;
  // The topics are written back as a bare list, which decode() accepts too.
  Preferences* prefs = zuli_hookup::prefs();
  if (!prefs || !co_await prefs->set(kStored, QString::fromUtf8(QJsonDocument(topics).toJson(QJsonDocument::Compact))))
    co_return std::nullopt;
  co_return topics;
}

QCoro::Task<std::optional<QJsonObject>> post(QString name, QJsonObject body) {
  ZuliHttp* http = zuli_http::current();
  if (!http)
    co_return std::nullopt;
  const auto answer = co_await http->postJson(QStringLiteral("/api/v1/help/") + name,
                                               QJsonDocument(body).toJson(QJsonDocument::Compact), kPostLimitMs);
  if (!answer)
    co_return std::nullopt;
  const auto text = utf8(answer->body);
  const QJsonDocument doc = text ? QJsonDocument::fromJson(text->toUtf8()) : QJsonDocument();
  if (!doc.isObject())
    co_return std::nullopt;
  QJsonObject object = doc.object();
  // insert() replaces a "_status" the server sent itself, so callers read the real HTTP status,
  // for example 429.
  object.insert(QStringLiteral("_status"), answer->status);
  co_return object;
}

}  // namespace zuli_help
