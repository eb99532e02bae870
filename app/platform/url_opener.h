#pragma once

#include <QCoroTask>
#include <QUrl>

#include <stdexcept>

// The opener failed in a way it cannot express as a plain false.
class UrlOpenError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Hands links to the system. The operation may throw UrlOpenError.
class UrlOpener {
public:
  virtual ~UrlOpener() = default;
  // Opens the link in an external application (the browser for web links);
  // false when the system did not open it.
  virtual QCoro::Task<bool> openExternal(QUrl url) = 0;
};

namespace url_opener {

// The opener in use: the one set, else the platform's (the "url_launcher" plug-in).
UrlOpener* current();
// Replaces it (tests); null brings back the platform's.
void setCurrent(UrlOpener* opener);

}  // namespace url_opener
