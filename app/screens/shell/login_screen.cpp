/*
 * Runs a sign-in of one or two steps against the session. run() first sends user name and
 * password; if the answer carries a token, that is stored and the next run() verifies the code
 * with it. The presence of the token is the sole marker of the step, and title, subtitle and
 * button text follow from it.
 */
#include "screens/shell/login_screen.h"

#include "business_app.h"
#include "data/session.h"
#include "i18n/i18n.h"

LoginScreen::LoginScreen(QObject* parent) : QObject(parent) {
  if (auto* app = BusinessApp::instance())
    setSession(app->session());
  // Texts follow the chosen language.
  connect(&i18n::appLang(), &i18n::AppLang::changed, this, [this] {
    // Errors are kept untranslated and translated on each read, so a language change just needs
    // both signals.
    Q_EMIT textsChanged();
    Q_EMIT errorTextChanged();
  });
}

void LoginScreen::setSession(Session* session) {
  if (session_ == session)
    return;
  // Drops every connection from the former session, whose changes would otherwise still refresh
  // the error line.
  if (session_)
    disconnect(session_, nullptr, this, nullptr);
  session_ = session;
  if (session_)
    connect(session_, &Session::changed, this, &LoginScreen::errorTextChanged);
  Q_EMIT sessionChanged();
  Q_EMIT errorTextChanged();
}

void LoginScreen::setUsername(const QString& v) {
  if (v == username_)
    return;
  username_ = v;
  Q_EMIT usernameChanged();
}

void LoginScreen::setPassword(const QString& v) {
  if (v == password_)
    return;
  password_ = v;
  Q_EMIT passwordChanged();
}

void LoginScreen::setCode(const QString& v) {
  if (v == code_)
    return;
  code_ = v;
  Q_EMIT codeChanged();
}

void LoginScreen::setObscure(bool v) {
  if (v == obscure_)
    return;
  obscure_ = v;
  Q_EMIT obscureChanged();
}

void LoginScreen::setBusy(bool v) {
  if (v == busy_)
    return;
  busy_ = v;
  Q_EMIT busyChanged();
}

void LoginScreen::setError(std::optional<QString> error) {
  if (error == error_)
    return;
  error_ = std::move(error);
  Q_EMIT errorTextChanged();
}

QString LoginScreen::errorText() const {
  // The order is the priority: the last attempt's error hides a refusal held by the session, which
  // in turn hides the notice about a token left behind.
  if (error_)
    return i18n::t(*error_);
  if (session_ && session_->denied())
    return i18n::t(*session_->denied());
  if (session_ && session_->tokenLeft())
    return i18n::t(Session::tokenLeftText());
  return {};
}

QString LoginScreen::title() const {
  return codeStep() ? i18n::t(QStringLiteral("Two-step verification")) : i18n::t(QStringLiteral("TALVEX Business"));
}

QString LoginScreen::subtitle() const {
  return codeStep() ? i18n::t(QStringLiteral("Enter the 6-digit code from your authenticator app, or a backup code."))
                    : i18n::t(QString::fromUtf8("Sign in with your TALVEX account — the same username and password as the website."));
}

QString LoginScreen::actionText() const {
  return codeStep() ? i18n::t(QStringLiteral("Verify")) : i18n::t(QStringLiteral("Sign in"));
}

QCoro::Task<> LoginScreen::run() {
  if (busy_ || !session_)
    co_return;
  // Set before the request so that a second submit during the wait returns at the check above.
  setBusy(true);
  setError(std::nullopt);
  QPointer<LoginScreen> self(this);
  Session* session = session_;
  LoginResult result;
  if (mfaToken_)
    result = co_await session->verifyMfa(*mfaToken_, code_);
  else
    result = co_await session->login(username_, password_);
  // A successful sign-in replaces the screen; nothing is left to show then.
  if (!self)
    co_return;
  setBusy(false);
  // The token is tested before ok, so being asked for a code isn't shown as a failed sign-in.
  if (result.mfaToken) {
    mfaToken_ = result.mfaToken;
    Q_EMIT stepChanged();
    Q_EMIT textsChanged();
  } else if (!result.ok) {
    // A rejected code leaves the stored token in place, so the screen stays on the code step and
    // the next submit verifies again.
    setError(result.error.value_or(QString::fromUtf8("Sign-in failed.")));
  }
}
