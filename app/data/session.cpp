#include "data/session.h"

#include "api/api.h"
#include "api/api_call.h"
#include "base/json_text.h"
#include "platform/credential_store.h"
#include "platform/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {

const QString kOffline = QString::fromUtf8(api_call::kOffline);
// An answer that is no JSON object (a redirect, a web page): nobody can be signed in from it.
const QString kUnreadable = QString::fromUtf8(QT_TR_NOOP("TALVEX sent an answer this app cannot read. Try again later."));

// The answer of a sign-in step, or what to show when there is none: no answer
// (offline), the backend's refusal, or an answer this app cannot read.
struct AuthAnswer {
  std::optional<QJsonObject> answer;
  LoginResult failed{false, kOffline, std::nullopt};
};

QCoro::Task<AuthAnswer> postAuth(Api* api, QString path, QJsonObject body) {
  const ApiResult got = co_await api_call::post(api, path, body);
  AuthAnswer out;
  switch (got.kind) {
  case ApiResult::Kind::answer: out.answer = got.answer; break;
  case ApiResult::Kind::refused: out.failed.error = got.message; break;
  case ApiResult::Kind::badAnswer: out.failed.error = kUnreadable; break;
  case ApiResult::Kind::noAnswer: break;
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
  // The credential store (and the libraries behind it) is read only where it may hold a
  // token of this device: a stored user, the mark of a token not yet removed, or a store
  // set aside as damaged (its user unknown). A store that could not be opened shows none
  // of these; it is read once the store opens.
  if (prefs_->contains(kMeKey) || prefs_->contains(kTokenKeptKey) || prefs_->setAside())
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
  if (!me_ && (api_->token() || prefs_->contains(kTokenKeptKey)) && prefs_->available()) {
    api_->setToken(std::nullopt);
    co_await removeToken();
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
  // Only a JSON object is a user: anything else would sign in nobody, under the scope "@".
  const ApiResult got = co_await api_call::getObject(api_, QString::fromUtf8("/api/v1/store/me"));
  switch (got.kind) {
  case ApiResult::Kind::answer: outcome = names(got.answer) ? Outcome::answered : Outcome::nobody; break;
  case ApiResult::Kind::refused:
    outcome = got.status == 401 ? Outcome::signedOut : got.status == 403 ? Outcome::refused : Outcome::otherError;
    break;
  case ApiResult::Kind::badAnswer: outcome = Outcome::unreadable; break;
  case ApiResult::Kind::noAnswer: outcome = Outcome::noAnswer; break;
  }
  // Signed out or in again meanwhile: this late answer belongs to a session that is gone.
  if (epoch != epoch_)
    co_return false;
  lastRefreshRefused_ = outcome == Outcome::refused;
  lastRefreshUnreadable_ = outcome == Outcome::unreadable;
  switch (outcome) {
  case Outcome::answered:
    me_ = got.answer;
    denied_.reset();
    co_await save();
    Q_EMIT changed();
    co_return true;
  case Outcome::refused:
    denied_ = got.message;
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
  // Sign-out never fails: the request is best effort, its outcome does not matter.
  co_await api_call::post(api_, QString::fromUtf8("/api/v1/auth/logout"), QJsonObject());
  co_await clear();
}

QCoro::Task<> Session::save() {
  // A sign-out while the token is being written must not see the user written back.
  const quint64 epoch = epoch_;
  QPointer<Session> self(this);
  if (const auto token = api_->token()) {
    // The mark goes first, so a token that reaches the credential store is looked for at
    // the next start even when the user is never written. Without it the token is not
    // stored: it would be left where no start looks (the session then lasts this run).
    bool marked = prefs_->contains(kTokenKeptKey);
    if (!marked)
      marked = co_await prefs_->set(kTokenKeptKey, true);
    if (!self)
      co_return;
    if (marked && epoch == epoch_) {
      const bool written = co_await credentials_->write(kTokenKey, *token);
      if (!self)
        co_return;
      if (written)
        tokenLeft_ = false;  // the new token replaced whatever an earlier sign-out left
    }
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
  QPointer<Session> self(this);
  const bool tokenRemoved = co_await removeToken();
  if (!self)
    co_return;
  co_await prefs_->remove(kMeKey);
  if (!self)
    co_return;
  tokenLeft_ = !tokenRemoved;
  Q_EMIT changed();
}

QCoro::Task<bool> Session::removeToken() {
  const quint64 epoch = epoch_;
  QPointer<Session> self(this);
  const bool removed = co_await credentials_->remove(kTokenKey);
  // A sign-in meanwhile has written its own token under the mark: the mark stays.
  if (!self || epoch != epoch_)
    co_return removed;
  // The mark goes only with the token; a token left behind keeps it (or gets it, when
  // it was found without one), so the next start tries again.
  if (removed && prefs_->contains(kTokenKeptKey))
    co_await prefs_->remove(kTokenKeptKey);
  else if (!removed && !prefs_->contains(kTokenKeptKey))
    co_await prefs_->set(kTokenKeptKey, true);
  co_return removed;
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
