#pragma once

#include <QString>

#include <exception>
#include <optional>

// The backend answered with an error status (400 or more).
class ApiException : public std::exception {
public:
  ApiException(int status, QString message, std::optional<QString> code)
      : status(status), message(std::move(message)), code(std::move(code)), what_(this->message.toUtf8()) {}

  const char* what() const noexcept override { return what_.constData(); }

  int status;
  QString message;
  std::optional<QString> code;

private:
  QByteArray what_;
};

// No answer at all: no connection, a dropped or stalled transfer, a TLS failure.
class NoAnswer : public std::exception {
public:
  explicit NoAnswer(QString reason) : reason(std::move(reason)), what_(this->reason.toUtf8()) {}
  const char* what() const noexcept override { return what_.constData(); }
  QString reason;

private:
  QByteArray what_;
};

// An answer that says nothing about the request: a redirect, or a body that is not
// a JSON object (a captive portal's page, a proxy's notice). Counts as no answer.
class BadAnswer : public NoAnswer {
public:
  explicit BadAnswer(QString reason) : NoAnswer(std::move(reason)) {}
};

// A request refused before it was sent: its path holds an empty, "." or ".." segment
// (an id that would lead it to another endpoint). Nothing reached the backend.
class BadPath : public NoAnswer {
public:
  explicit BadPath(QString path) : NoAnswer(QStringLiteral("not a whole path: ") + path) {}
};
