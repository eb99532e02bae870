#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

class Api;
class UrlOpener;

// Opens a page of the backend's website in the browser with the user already
// signed in: the backend gives a one-time signed-in link for a website path.
namespace web_link {

inline constexpr char kPath[] = "/api/v1/store/web-link";

// Asks for the link of `path` and opens it; a failure shows in the snack bar.
// Never throws. Uses the running app's Api and the platform's URL opener.
QCoro::Task<> open(QString path);
QCoro::Task<> open(Api* api, UrlOpener* opener, QString path);

// The answer's "url" when it may be opened: an absolute https link (it carries a sign-in).
std::optional<QUrl> linkOf(const QJsonObject& answer);

// A link from the backend that may go to the URL opener: an absolute https link with a
// host, or also http with `plainHttpToo`; none for any other text or value.
std::optional<QUrl> webPage(const QJsonValue& value, bool plainHttpToo);

// A map link read as a browser reads a typed address (white space at the ends dropped,
// a blank inside encoded): an absolute http or https link with a host; none otherwise.
std::optional<QUrl> mapPage(const QJsonValue& value);

}  // namespace web_link
