// Sign-in, the second step, sign-out and the "me" answer.
#include "test_backend.h"

namespace {

// Signs demo users in and out and tells a signed-in caller who they are. Login checks the password
// and gives a session token at once, unless the user has an "mfa" entry: then it gives a one-time
// token that the mfa route exchanges for the session. The two steps share the "auth" state, where
// "mfa_pending" maps one-time tokens to usernames and "backup_used" lists spent backup codes. Both
// routes read copies of these values and must insert them back for a change to last.
const QString kAuth = QStringLiteral("auth");

BackendReply badBody(const QString& what) { return BackendReply::json(QJsonObject{{QStringLiteral("detail"), what}}, 422); }

// Tells a missing or non-text field (no value) from an empty text, so callers can decide for
// themselves whether empty is allowed.
std::optional<QString> textField(const QJsonObject& body, const QString& key) {
  const QJsonValue v = body.value(key);
  return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QJsonObject meOf(const Caller& who) {
  QJsonObject user{{QStringLiteral("username"), who.username()},
                   {QStringLiteral("role"), who.user.value(QStringLiteral("role"))},
                   {QStringLiteral("name"), who.user.value(QStringLiteral("name"))}};
  QJsonObject me{{QStringLiteral("user"), user},
                 {QStringLiteral("business"), who.store},
                 {QStringLiteral("owner"), who.owner()}};
  // Copied only when the user has it, so the client sees no "can" key at all rather than a null.
  if (who.user.contains(QStringLiteral("can")))
    me.insert(QStringLiteral("can"), who.user.value(QStringLiteral("can")));
  return me;
}

}  // namespace

void registerAuthRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"), [&backend](const BackendRequest& r) {
    const auto body = r.json();
    if (!body)
      return badBody(QStringLiteral("The body must be a JSON object."));
    const auto username = textField(*body, QStringLiteral("username"));
    const auto password = textField(*body, QStringLiteral("password"));
    if (!username || !password || username->isEmpty())
      return badBody(QStringLiteral("username and password are required."));
    const auto user = backend.user(*username);
    // An unknown user and a wrong password get the same answer.
    if (!user || user->value(QStringLiteral("password")).toString() != *password)
      return BackendReply::error(401, QStringLiteral("Invalid username or password."));
    if (user->contains(QStringLiteral("mfa"))) {
      // The second step: a one-time token that stands for "password checked".
      const QString mfaToken = QStringLiteral("mfa-") + TestBackend::randomToken();
      // A reference, so the insert below changes the backend's own state; "pending" is only a
      // copy.
      QJsonObject& auth = backend.data(kAuth);
      QJsonObject pending = auth.value(QStringLiteral("mfa_pending")).toObject();
      pending.insert(mfaToken, *username);
      auth.insert(QStringLiteral("mfa_pending"), pending);
      return BackendReply::json(QJsonObject{{QStringLiteral("mfa_required"), true}, {QStringLiteral("mfa_token"), mfaToken}});
    }
    return BackendReply::json(QJsonObject{{QStringLiteral("token"), backend.issueToken(*username)}});
  });

  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/mfa"), [&backend](const BackendRequest& r) {
    const auto body = r.json();
    if (!body)
      return badBody(QStringLiteral("The body must be a JSON object."));
    const auto mfaToken = textField(*body, QStringLiteral("mfa_token"));
    const auto code = textField(*body, QStringLiteral("code"));
    if (!mfaToken || !code)
      return badBody(QStringLiteral("mfa_token and code are required."));
    QJsonObject& auth = backend.data(kAuth);
    QJsonObject pending = auth.value(QStringLiteral("mfa_pending")).toObject();
    // The token is checked before the code and stays pending after a wrong code, so the client can
    // try again without a new login.
    if (!pending.contains(*mfaToken))
      return BackendReply::error(401, QStringLiteral("This sign-in has expired. Please start again."));
    const QString username = pending.value(*mfaToken).toString();
    const auto user = backend.user(username);
    // A user who no longer exists gives an empty object, so no code can match and the answer is
    // 401.
    const QJsonObject mfa = user ? user->value(QStringLiteral("mfa")).toObject() : QJsonObject();
    bool ok = !code->isEmpty() && mfa.value(QStringLiteral("code")).toString() == *code;
    if (!ok) {
      // A backup code works once.
      QJsonArray used = auth.value(QStringLiteral("backup_used")).toArray();
      // The username is part of the entry, so a code shared by two users is spent separately:
      // "a:111" does not block "b:111".
      const QJsonValue entry(username + QLatin1Char(':') + *code);
      if (mfa.value(QStringLiteral("backup")).toArray().contains(QJsonValue(*code)) && !used.contains(entry)) {
        used.append(entry);
        auth.insert(QStringLiteral("backup_used"), used);
        ok = true;
      }
    }
    if (!ok)
      return BackendReply::error(401, QStringLiteral("Invalid code."));
    // Removed only after success, so one password check yields one session.
    pending.remove(*mfaToken);
    auth.insert(QStringLiteral("mfa_pending"), pending);
    return BackendReply::json(QJsonObject{{QStringLiteral("token"), backend.issueToken(username)}});
  });

  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/logout"), [&backend](const BackendRequest& r) {
    // Without a session cookie there is nothing to revoke, and the answer is still ok.
    if (const auto token = r.cookie(QStringLiteral("zuli_session")))
      backend.revokeToken(*token);
    return BackendReply::json(QJsonObject{{QStringLiteral("ok"), true}});
  });

  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/me"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QString(), [](const Caller& who) {
      // A user marked with a denial text can sign in but gets that text as a 403 here.
      const QString denied = who.user.value(QStringLiteral("access_denied")).toString();
      if (!denied.isEmpty())
        return BackendReply::error(403, denied);
      return BackendReply::json(meOf(who));
    });
  });
}
