// Server-driven placements and the store designs of the name plate, from
// fixtures/places.json and fixtures/design.json. Neither needs a session.
//
// Placements: "lists" holds the list of each language (empty unless a test fills
// it: backend.data("places")["lists"]); "every_block" is a set of every block type
// for tests. "{base}" in a picture address becomes this backend's own address, whose
// pictures ("pictures", base64) are served under /static/places/.
#include "test_backend.h"

#include <QJsonArray>

namespace {

QString key(const char* k) { return QString::fromLatin1(k); }

QJsonValue withBase(const QJsonValue& v, const QString& base) {
  if (v.isString())
    return v.toString().replace(key("{base}"), base);
  if (v.isArray()) {
    QJsonArray out;
    for (const QJsonValue& e : v.toArray())
      out.append(withBase(e, base));
    return out;
  }
  if (v.isObject()) {
    QJsonObject out;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
      out.insert(it.key(), withBase(it.value(), base));
    return out;
  }
  return v;
}

}  // namespace

void registerPlacesRoutes(TestBackend& backend) {
  backend.route("GET", "/api/v1/apps/placements", [&backend](const BackendRequest& r) {
    const QString app = r.queryValue(key("app"));
    if (app.isEmpty())
      return BackendReply::error(400, QStringLiteral("app is required."));
    if (app != QLatin1String("business"))
      return BackendReply::json(QJsonObject{{key("ok"), false}, {key("error"), QStringLiteral("Unknown app.")}}, 404);
    const QJsonObject lists = backend.data(key("places")).value(key("lists")).toObject();
    QString lang = r.queryValue(key("lang"));
    if (!lists.contains(lang))
      lang = key("en");
    return BackendReply::json(
        QJsonObject{{key("ok"), true}, {key("items"), withBase(lists.value(lang).toArray(), backend.baseUrl())}});
  });

  backend.route("GET", "/static/places/{}", [&backend](const BackendRequest& r) {
    const QJsonObject pictures = backend.data(key("places")).value(key("pictures")).toObject();
    if (!pictures.contains(r.args.value(0)))
      return BackendReply::error(404, QStringLiteral("Not found."));
    return BackendReply::raw(200, QByteArray::fromBase64(pictures.value(r.args.value(0)).toString().toLatin1()),
                             QByteArrayLiteral("image/png"));
  });

  backend.route("GET", "/api/v1/design", [&backend](const BackendRequest& r) {
    const QString store = r.queryValue(key("store"));
    if (store.isEmpty())
      return BackendReply::json(QJsonObject{{key("ok"), false}, {key("error"), QStringLiteral("store is required.")}}, 400);
    const QJsonObject stores = backend.data(key("design")).value(key("stores")).toObject();
    if (!stores.contains(store))
      return BackendReply::json(QJsonObject{{key("ok"), false}, {key("error"), QStringLiteral("Unknown store.")}}, 404);
    return BackendReply::json(stores.value(store).toObject());
  });
}
