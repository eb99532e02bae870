#pragma once

#include "data/session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>


// The sign-in screen: user name and password, then (only when the backend asks)
// the second-step code. On success it does nothing itself: the session notifies
// and the root swaps the screen.
class LoginScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(LoginScreenController)
  Q_PROPERTY(Session* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
  Q_PROPERTY(bool codeStep READ codeStep NOTIFY stepChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool obscure READ obscure WRITE setObscure NOTIFY obscureChanged)
  // The red line: this screen's own error, else the session's refusal; translated, plain text.
  Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
  Q_PROPERTY(QString title READ title NOTIFY textsChanged)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY textsChanged)
  Q_PROPERTY(QString actionText READ actionText NOTIFY textsChanged)
public:
  explicit LoginScreen(QObject* parent = nullptr);

  Session* session() const { return session_; }
  void setSession(Session* session);
  QString username() const { return username_; }
  void setUsername(const QString& v);
  QString password() const { return password_; }
  void setPassword(const QString& v);
  QString code() const { return code_; }
  void setCode(const QString& v);
  bool codeStep() const { return mfaToken_.has_value(); }
  const std::optional<QString>& mfaToken() const { return mfaToken_; }
  bool busy() const { return busy_; }
  bool obscure() const { return obscure_; }
  void setObscure(bool v);
  // The untranslated error of the last attempt, if any.
  const std::optional<QString>& error() const { return error_; }
  QString errorText() const;
  QString title() const;
  QString subtitle() const;
  QString actionText() const;

  // Runs the step the screen shows; does nothing while a request runs.
  Q_INVOKABLE void submit() { run(); }
  Q_INVOKABLE void toggleObscure() { setObscure(!obscure_); }
  QCoro::Task<> run();

Q_SIGNALS:
  void sessionChanged();
  void usernameChanged();
  void passwordChanged();
  void codeChanged();
  void stepChanged();
  void busyChanged();
  void obscureChanged();
  void errorTextChanged();
  void textsChanged();

private:
  void setBusy(bool v);
  void setError(std::optional<QString> error);

  QPointer<Session> session_;
  QString username_;
  QString password_;
  QString code_;
  std::optional<QString> mfaToken_;
  std::optional<QString> error_;
  bool busy_ = false;
  bool obscure_ = true;
};
