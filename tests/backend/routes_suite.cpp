// The suite link's paths: the suite registry and the content files (static files,
// served to anyone), the help topics of an app, help questions and support tickets.
// Nothing here needs a session; questions and tickets are rate-limited ("ask_limit",
// "ticket_limit" in fixtures/suite.json: the number of requests answered before 429).
#include "test_backend.h"

#include <QFile>
#include <QJsonDocument>

#include <memory>

namespace {

// Each handler below looks the state up under this key when a request comes in, so a value changed
// between two requests shows in the next reply.
const QString kSuite = QStringLiteral("suite");

BackendReply badBody(const QString& what) {
  return BackendReply::json(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), what}}, 422);
}

BackendReply tooMany() {
  return BackendReply::json(
      QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("Too many requests.")}}, 429);
}

// A missing key or a value that is not a string reads as empty, and so does text made only of
// spaces. The isEmpty() checks in the two POST handlers therefore refuse all three alike.
QString text(const QJsonObject& body, const QString& key) { return body.value(key).toString().trimmed(); }

// Takes one request off a limit; false when none is left.
bool spend(QJsonObject& suite, const QString& limit) {
  // A limit that is missing from the suite data reads as 0, so every request against it is
  // refused.
  const int left = suite.value(limit).toInt();
  if (left <= 0)
    return false;
  // The new count goes into the caller's object, which has to be the live suite state and not a
  // copy. With a limit of 2, two requests leave 1 and then 0, and the third is turned away.
  suite.insert(limit, left - 1);
  return true;
}

// The topics whose title, summary or tags hold a word of the question.
QJsonArray matching(const QJsonArray& topics, const QString& question) {
  QJsonArray found;
  // Only spaces separate words, so punctuation stays attached: "refund?" is searched for with its
  // question mark and does not match a title holding just "refund".
  const QStringList words = question.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const QJsonValue& v : topics) {
    const QJsonObject t = v.toObject();
    // The spaces between title, summary and tags keep a word from matching across the end of one
    // and the start of the next.
    QString hay = t.value(QStringLiteral("title")).toString() + QLatin1Char(' ') + t.value(QStringLiteral("summary")).toString();
    for (const QJsonValue& tag : t.value(QStringLiteral("tags")).toArray())
      hay += QLatin1Char(' ') + tag.toString();
    hay = hay.toLower();
    // Words of one or two characters are passed over. The rest match anywhere in the text, so
    // "art" also finds "cart".
    for (const QString& w : words)
      if (w.size() > 2 && hay.contains(w)) {
        found.append(QJsonObject{{QStringLiteral("id"), t.value(QStringLiteral("id"))},
                                 {QStringLiteral("title"), t.value(QStringLiteral("title"))}});
        // One hit is enough. Without this break a topic would be listed once for each word that
        // matches it.
        break;
      }
  }
  return found;
}

}  // namespace

// The handlers keep a reference to the backend, so it has to outlive the routes registered here.
void registerSuiteRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("GET"), QStringLiteral("/static/zuli-apps.json"), [&backend](const BackendRequest&) {
    return BackendReply::json(backend.data(kSuite).value(QStringLiteral("registry")).toObject());
  });

  backend.route(QStringLiteral("GET"), QStringLiteral("/static/app-content/business/manifest.json"),
                [&backend](const BackendRequest&) {
                  return BackendReply::json(backend.data(kSuite).value(QStringLiteral("manifest")).toObject());
                });
  auto contentFile = [&backend](const BackendRequest& r) {
    // The parts of the path are joined again to form the key in "content": "en" and "home.json"
    // look up "en/home.json".
    const QString path = r.args.join(QLatin1Char('/'));
    const QJsonValue file = backend.data(kSuite).value(QStringLiteral("content")).toObject().value(path);
    // Only a string counts as a file. An unknown path gives an undefined value and ends here too,
    // as does an entry stored as a JSON object.
    if (!file.isString())
      return BackendReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not Found")}}, 404);
    // The stored text goes out as it is, without being parsed, so a fixture can also hold content
    // that is not valid JSON.
    return BackendReply::raw(200, file.toString().toUtf8(), "application/json");
  };
  backend.route(QStringLiteral("GET"), QStringLiteral("/static/app-content/business/{}"), contentFile);
  backend.route(QStringLiteral("GET"), QStringLiteral("/static/app-content/business/{}/{}"), contentFile);

  // The update package of this app: a real zip of a program folder. "update_package"
  // names the one file served (else 404); "update_mode" chooses how it is sent:
  // "whole" (with Content-Length), "no-length" (no length, the connection closes at the
  // end), "cut" (a Content-Length of the whole but the last byte never comes), "stall"
  // (half the body, then nothing more), "endless" (no length, the body and then more
  // bytes without end), "trickle" (with Content-Length, one byte every 25 ms).
  // "update_bytes" sends only that many bytes.
  backend.route(QStringLiteral("GET"), QStringLiteral("/static/updates/{}"), [&backend](const BackendRequest& r) {
    const QJsonObject& suite = backend.data(kSuite);
    // The name given as the default applies when the suite data does not set "update_package".
    if (r.args.value(0) != suite.value(QStringLiteral("update_package")).toString(QStringLiteral("business-491600.zip")))
      return BackendReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not Found")}}, 404);
    QFile file(TestBackend::fixtureDir() + QStringLiteral("/business-update.zip"));
    QByteArray body = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The body is cut before the mode is looked at, so the Content-Length of each mode that sends
    // one counts the shortened body. A number above the file's size changes nothing.
    if (suite.contains(QStringLiteral("update_bytes")))
      body.truncate(suite.value(QStringLiteral("update_bytes")).toInt());
    const QString mode = suite.value(QStringLiteral("update_mode")).toString(QStringLiteral("whole"));
    // The other modes write the reply's bytes by hand, because their headers and body must be able
    // to disagree.
    if (mode == QLatin1String("whole"))
      return BackendReply::raw(200, body, "application/zip");
    BackendReply reply;
    // The head stops after a complete header line but without the blank line that ends the
    // headers, so each branch can still add a Content-Length. The extra "\r\n" in each branch is
    // that blank line.
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n";
    if (mode == QLatin1String("no-length")) {
      reply.wire = head + "\r\n" + body;
    } else if (mode == QLatin1String("cut")) {
      // For a body of 1000 bytes the header promises 1000 and 999 are sent.
      reply.wire = head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body.chopped(1);
    } else if (mode == QLatin1String("endless")) {
      reply.wire = head + "\r\n" + body;
      // This never returns an empty block, which is what keeps the download from ending.
      reply.more = [] { return QByteArray(64 * 1024, 'x'); };
      reply.moreMs = 1;
    } else if (mode == QLatin1String("trickle")) {
      reply.wire = head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
      // The read position is shared, so copies of the callback continue from the same place. It is
      // created for each request, so every download starts at byte 0.
      auto sent = std::make_shared<qsizetype>(0);
      // Past the end of the body mid() returns an empty array: a body of 3 bytes gives three
      // single bytes and then empty ones.
      reply.more = [body, sent] { return body.mid((*sent)++, 1); };
      reply.moreMs = 25;
    } else {
      // "stall" ends up here, and so does any mode not named above. A body of 1001 bytes is
      // announced in full and 500 of them are sent.
      reply.wire = head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body.left(body.size() / 2);
      reply.keepOpen = true;
    }
    return reply;
  });

  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/help/app/{}"), [&backend](const BackendRequest& r) {
    const QJsonObject& suite = backend.data(kSuite);
    if (r.args.value(0) != suite.value(QStringLiteral("help_app")).toString())
      return BackendReply::error(404, QStringLiteral("No help for this app."));
    return BackendReply::json(QJsonObject{{QStringLiteral("topics"), suite.value(QStringLiteral("help_topics"))}});
  });

  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/help/ask"), [&backend](const BackendRequest& r) {
    const auto body = r.json();
    if (!body)
      return badBody(QStringLiteral("The body must be a JSON object."));
    // This must be a reference, since spend() writes the reduced limit back into the backend's
    // state.
    QJsonObject& suite = backend.data(kSuite);
    if (text(*body, QStringLiteral("app")) != suite.value(QStringLiteral("help_app")).toString())
      return badBody(QStringLiteral("Unknown app."));
    const QString question = text(*body, QStringLiteral("question"));
    // "lang" has to be a string, but its value has no influence on the answer.
    if (question.isEmpty() || !body->value(QStringLiteral("lang")).isString())
      return badBody(QStringLiteral("question and lang are required."));
    // The limit is spent after all the checks, so a request refused with 422 does not use one up.
    if (!spend(suite, QStringLiteral("ask_limit")))
      return tooMany();
    const QJsonArray sources = matching(suite.value(QStringLiteral("help_topics")).toArray(), question);
    // The answer names the first match in the order of "help_topics", not the one with the most
    // matching words.
    const QString answer = sources.isEmpty()
                               ? QStringLiteral("I could not find this in the help. Try **Contact support**.")
                               : QStringLiteral("See **%1**: it explains this step by step.")
                                     .arg(sources.first().toObject().value(QStringLiteral("title")).toString());
    return BackendReply::json(QJsonObject{{QStringLiteral("answer"), answer}, {QStringLiteral("sources"), sources}});
  });

  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/help/ticket"), [&backend](const BackendRequest& r) {
    const auto body = r.json();
    if (!body)
      return badBody(QStringLiteral("The body must be a JSON object."));
    QJsonObject& suite = backend.data(kSuite);
    if (text(*body, QStringLiteral("app")) != suite.value(QStringLiteral("help_app")).toString())
      return badBody(QStringLiteral("Unknown app."));
    if (text(*body, QStringLiteral("contact")).isEmpty() || text(*body, QStringLiteral("message")).isEmpty())
      return badBody(QStringLiteral("contact and message are required."));
    if (!spend(suite, QStringLiteral("ticket_limit")))
      return tooMany();
    // With "next_ticket" at 7 this ticket becomes "T-7" and 8 is stored for the next one. Without
    // the key, numbering starts at 0.
    const int number = suite.value(QStringLiteral("next_ticket")).toInt();
    suite.insert(QStringLiteral("next_ticket"), number + 1);
    const QString id = QStringLiteral("T-%1").arg(number);
    QJsonArray tickets = suite.value(QStringLiteral("tickets")).toArray();
    // The ticket keeps every field of the body as it was sent, untrimmed. A "ticket_id" sent by
    // the client is overwritten by the one made here.
    QJsonObject ticket = *body;
    ticket.insert(QStringLiteral("ticket_id"), id);
    tickets.append(ticket);
    // toArray() gave a copy, so the longer list has to be put back to be kept.
    suite.insert(QStringLiteral("tickets"), tickets);
    return BackendReply::json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("ticket_id"), id}});
  });
}
