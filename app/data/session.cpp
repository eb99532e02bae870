#include "data/session.h"

#include "api/api.h"
#include "platform/credential_store.h"
#include "platform/preferences.h"
#include "base/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {

const QString kOffline = QString::fromUtf8("Could not reach TALVEX — check your internet connection.");
// An answer that is no JSON object (a redirect, a web page): nobody can be signed in from it.
const QString kUnreadable = QString::fromUtf8(QT_TR_NOOP("TALVEX sent an answer this app cannot read. Try again later."));

// The answer of a sign-in step, or what to show when there is none: no answer
// (offline), the backend's refusal, or an answer this app cannot read.
struct AuthAnswer {
  std::optional<QJsonObject> answer;
  LoginResult failed{false, kOffline, std::nullopt};
};

QCoro::Task<AuthAnswer> postAuth(Api* api, QString path, QJsonObject body) {
  AuthAnswer out;
  try {
    out.answer = co_await api->postJson(path, body);
  } catch (const ApiException& e) {
    out.failed.error = e.message;
  } catch (const BadAnswer&) {
    out.failed.error = kUnreadable;
  } catch (const std::exception&) {
  }
  co_return out;
}

// A me answer names a user and a business; one that does not ({}, {"ok":true}) would
// sign in nobody under the scope "@" and hide the real scope's waiting bills.
bool names(const QJsonObject& me) {
  const QJsonValue user = me.value(QLatin1String("user"));
  const QJsonValue business = me.value(QLatin1String("business"));
  return user.isObject() && !json_text::of(user.toObject().value(QLatin1String("username"))).isEmpty() &&
         business.isObject() && !json_text::of(business.toObject().value(QLatin1String("slug"))).isEmpty();
}

}  // namespace

Session::Session(Api* api, Preferences* prefs, CredentialStore* credentials, QObject* parent)
    : QObject(parent), api_(api), prefs_(prefs), credentials_(credentials) {}

QCoro::Task<> Session::init() {
  if (auto token = co_await credentials_->read(kTokenKey))
    api_->setToken(*token);
  if (auto stored = prefs_->getString(kMeKey)) {
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    if (doc.isObject() && names(doc.object()))
      me_ = doc.object();
  }
  // A token without a readable user would keep travelling while the app shows
  // signed-out; it is dropped so the device holds no orphaned credential. A store
  // that could not be opened holds no answer either way: the token stays.
  if (!me_ && api_->token() && prefs_->available()) {
    api_->setToken(std::nullopt);
    co_await credentials_->remove(kTokenKey);
  }
  ready_ = true;
  Q_EMIT changed();
  if (me_)
    refreshMe();  // not awaited: the first screen is built from the stored answer
}

QCoro::Task<LoginResult> Session::login(QString username, QString password) {
  QJsonObject body;
  body.insert(QLatin1String("username"), username.trimmed());
  body.insert(QLatin1String("password"), password);
  const AuthAnswer reply = co_await postAuth(api_, QString::fromUtf8("/api/v1/auth/login"), body);
  if (!reply.answer)
    co_return reply.failed;
  if (reply.answer->value(QLatin1String("mfa_required")) == QJsonValue(true)) {
    // The second step is needed; nothing is stored yet.
    const QJsonValue token = reply.answer->value(QLatin1String("mfa_token"));
    if (!token.isString())
      co_return reply.failed;
    co_return LoginResult{false, std::nullopt, token.toString()};
  }
  co_return co_await accept(*reply.answer);
}

QCoro::Task<LoginResult> Session::verifyMfa(QString mfaToken, QString code) {
  QJsonObject body;
  body.insert(QLatin1String("mfa_token"), mfaToken);
  body.insert(QLatin1String("code"), code.trimmed());
  const AuthAnswer reply = co_await postAuth(api_, QString::fromUtf8("/api/v1/auth/mfa"), body);
  if (!reply.answer)
    co_return reply.failed;
  co_return co_await accept(*reply.answer);
}

QCoro::Task<LoginResult> Session::accept(QJsonObject answer) {
  const QJsonValue token = answer.value(QLatin1String("token"));
  api_->setToken(token.isString() ? std::optional<QString>(token.toString()) : std::nullopt);
  const quint64 epoch = ++epoch_;
  lastRefreshRefused_ = false;
  lastRefreshUnreadable_ = false;
  if (co_await refreshMe())
    co_return LoginResult{true, std::nullopt, std::nullopt};
  // Only a refusal of this very request explains the failure; an older one would mislead.
  const std::optional<QString> denied = lastRefreshRefused_      ? denied_
                                        : lastRefreshUnreadable_ ? std::optional<QString>(kUnreadable)
                                                                 : std::nullopt;
  if (epoch == epoch_)  // not yet cleared by the refresh itself (401/403) or replaced meanwhile
    co_await clear();
  co_return LoginResult{false, denied.value_or(kOffline), std::nullopt};
}

QCoro::Task<bool> Session::refreshMe() {
  enum class Outcome { answered, signedOut, refused, otherError, unreadable, nobody, noAnswer } outcome = Outcome::answered;
  const quint64 epoch = epoch_;
  QJsonObject answer;
  QString message;
  try {
    // Only a JSON object is a user: anything else would sign in nobody, under the scope "@".
    answer = co_await api_->getObject(QString::fromUtf8("/api/v1/store/me"));
    if (!names(answer))
      outcome = Outcome::nobody;
  } catch (const ApiException& e) {
    outcome = e.status == 401 ? Outcome::signedOut : e.status == 403 ? Outcome::refused : Outcome::otherError;
    message = e.message;
  } catch (const BadAnswer&) {
    outcome = Outcome::unreadable;
  } catch (const std::exception&) {
    outcome = Outcome::noAnswer;
  }
  // Signed out or in again meanwhile: this late answer belongs to a session that is gone.
  if (epoch != epoch_)
    co_return false;
  lastRefreshRefused_ = outcome == Outcome::refused;
  lastRefreshUnreadable_ = outcome == Outcome::unreadable;
  switch (outcome) {
  case Outcome::answered:
    me_ = answer;
    denied_.reset();
    co_await save();
    Q_EMIT changed();
    co_return true;
  case Outcome::refused:
    denied_ = message;
    [[fallthrough]];
  case Outcome::signedOut:
    co_await clear();
    co_return false;
  case Outcome::otherError:
  case Outcome::unreadable:
  case Outcome::nobody:
    co_return false;  // the user stays as last known
  case Outcome::noAnswer:
    break;
  }
  co_return me_.has_value();
}

QCoro::Task<> Session::logout() {
  try {
    co_await api_->postJson(QString::fromUtf8("/api/v1/auth/logout"), QJsonObject());
  } catch (...) {
    // Sign-out never fails: the request is best effort.
  }
  co_await clear();
}

QCoro::Task<> Session::save() {
  // A sign-out while the token is being written must not see the user written back.
  const quint64 epoch = epoch_;
  if (const auto token = api_->token()) {
    QPointer<Session> self(this);
    const bool written = co_await credentials_->write(kTokenKey, *token);
    if (self && written)
      tokenLeft_ = false;  // the new token replaced whatever an earlier sign-out left
  }
  if (me_ && epoch == epoch_)
    co_await prefs_->set(kMeKey, QString::fromUtf8(QJsonDocument(*me_).toJson(QJsonDocument::Compact)));
}

QCoro::Task<> Session::clear() {
  api_->setToken(std::nullopt);
  me_.reset();
  ++epoch_;
  // The user is forgotten on the device whatever the credential store does; a token
  // it would not delete is reported, and removed again at the next start.
  const bool tokenRemoved = co_await credentials_->remove(kTokenKey);
  co_await prefs_->remove(kMeKey);
  tokenLeft_ = !tokenRemoved;
  Q_EMIT changed();
}

QString Session::tokenLeftText() {
  return QString::fromUtf8(
      QT_TR_NOOP("Signed out, but the sign-in could not be removed from this computer's password store."));
}

QJsonObject Session::business() const {
  return me_ ? me_->value(QLatin1String("business")).toObject() : QJsonObject();
}

QString Session::username() const {
  return me_ ? json_text::of(me_->value(QLatin1String("user")).toObject().value(QLatin1String("username"))) : QString();
}

QString Session::businessName() const { return json_text::of(business().value(QLatin1String("name"))); }

QString Session::scope() const {
  return username() + QLatin1Char('@') + json_text::of(business().value(QLatin1String("slug")));
}

bool Session::isOwner() const {
  return me_ && me_->value(QLatin1String("owner")) == QJsonValue(true);
}

bool Session::isBusinessOwner() const {
  return isOwner() &&
         json_text::of(me_->value(QLatin1String("user")).toObject().value(QLatin1String("role"))) != QLatin1String("tenant_staff");
}

bool Session::can(const QString& right) const {
  if (me_) {
    const QJsonValue list = me_->value(QLatin1String("can"));
    if (list.isArray())
      return list.toArray().contains(QJsonValue(right));
  }
  if (right == QLatin1String("till") || right == QLatin1String("checkin"))
    return true;
  if (right == QLatin1String("owner"))
    return isOwner();
  return false;
}
