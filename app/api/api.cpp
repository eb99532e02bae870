#include "api/api.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

Api::Api(QString baseUrl, QList<QSslCertificate> extraCa, QObject* parent)
    : QObject(parent), baseUrl_(std::move(baseUrl)), extraCa_(std::move(extraCa)) {
  while (baseUrl_.endsWith(QLatin1Char('/')))
    baseUrl_.chop(1);
  client_.setAutoDeleteReplies(false);
}

QString Api::abs(const QString& path) const {
  if (path.isEmpty())
    return {};
  if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
    return path;
  return baseUrl_ + (path.startsWith(QLatin1Char('/')) ? QString() : QString::fromUtf8("/")) + path;
}

QUrl Api::uri(const QString& path, const Query& query) const {
  QUrl url(abs(path));
  Query merged;
  for (const auto& item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
    merged.append(item);
  for (const auto& [key, value] : query) {
    bool replaced = false;
    for (auto& item : merged)
      if (item.first == key) {
        item.second = value;
        replaced = true;
      }
    if (!replaced)
      merged.append({key, value});
  }
  merged.removeIf([](const auto& item) { return item.second.isEmpty(); });
  if (merged.isEmpty())
    return url;
  // Form encoding: every byte outside the unreserved set is escaped, a space becomes "+".
  auto enc = [](const QString& s) {
    return QString::fromLatin1(s.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral(" ")).replace(' ', '+'));
  };
  QStringList parts;
  for (const auto& [key, value] : merged)
    parts << enc(key) + QLatin1Char('=') + enc(value);
  url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
  return url;
}

QNetworkRequest Api::request(const QUrl& url) const {
  QNetworkRequest req(url);
  req.setRawHeader("Accept", "application/json");
  const QUrl base(baseUrl_);
  const bool sameOrigin = url.scheme() == base.scheme() && url.host() == base.host() &&
                          url.port(url.scheme() == QLatin1String("https") ? 443 : 80) ==
                              base.port(base.scheme() == QLatin1String("https") ? 443 : 80);
  if (token_ && sameOrigin)
    req.setRawHeader("Cookie", (cookieName_ + QLatin1Char('=') + *token_).toUtf8());
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (!extraCa_.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(extraCa_);
    req.setSslConfiguration(tls);
  }
  return req;
}

QCoro::Task<QJsonObject> Api::get(QString path, Query query) {
  QNetworkReply* reply = client_.get(request(uri(path, query)));
  co_return co_await finish(reply);
}

QCoro::Task<QJsonObject> Api::postJson(QString path, QJsonObject body) {
  QNetworkRequest req = request(uri(path, {}));
  req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  QNetworkReply* reply = client_.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
  co_return co_await finish(reply);
}

QCoro::Task<QJsonObject> Api::finish(QNetworkReply* reply) {
  std::unique_ptr<QNetworkReply> owned(reply);
  // A transfer that stalls ends as no answer rather than hanging its caller.
  QTimer stall;
  stall.setSingleShot(true);
  stall.setInterval(stallTimeoutMs_);
  QObject::connect(&stall, &QTimer::timeout, reply, &QNetworkReply::abort);
  QObject::connect(reply, &QNetworkReply::downloadProgress, &stall, qOverload<>(&QTimer::start));
  QObject::connect(reply, &QNetworkReply::uploadProgress, &stall, qOverload<>(&QTimer::start));
  stall.start();
  co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
  stall.stop();

  const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!statusAttr.isValid())
    throw NoAnswer(reply->errorString());
  const int status = statusAttr.toInt();
  const QByteArray bytes = reply->readAll();
  if (reply->error() != QNetworkReply::NoError && status < 400)
    throw NoAnswer(reply->errorString());

  QJsonObject answer;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  if (!utf8.hasError()) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (doc.isObject())
      answer = doc.object();
  }
  if (status < 400)
    co_return answer;

  auto asText = [](const QJsonValue& v) -> QString {
    if (v.isString())
      return v.toString();
    if (v.isDouble() || v.isBool())
      return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    if (v.isArray())
      return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
  };
  QString message;
  const QJsonValue error = answer.value(QLatin1String("error"));
  const QJsonValue detail = answer.value(QLatin1String("detail"));
  if (!error.isUndefined() && !error.isNull())
    message = asText(error);
  else if (!detail.isUndefined() && !detail.isNull())
    message = asText(detail);
  else
    message = QString::fromUtf8("Something went wrong (%1).").arg(status);
  std::optional<QString> code;
  const QJsonValue c = answer.value(QLatin1String("code"));
  if (!c.isUndefined() && !c.isNull())
    code = asText(c);
  throw ApiException(status, message, code);
}
