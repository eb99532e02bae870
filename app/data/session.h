#pragma once

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Api;
class CredentialStore;
class Preferences;

struct LoginResult {
  bool ok = false;
  std::optional<QString> error;
  std::optional<QString> mfaToken;
};

// The signed-in user and store. Keeps the token in the credential store and the
// last "me" answer in the preferences, so the app starts signed in and offline.
class Session : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made once by the app")
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  Q_PROPERTY(QString scope READ scope NOTIFY changed)
  Q_PROPERTY(QString username READ username NOTIFY changed)
  Q_PROPERTY(QString businessName READ businessName NOTIFY changed)
  Q_PROPERTY(QString denied READ deniedText NOTIFY changed)
  Q_PROPERTY(bool isOwner READ isOwner NOTIFY changed)
  Q_PROPERTY(bool isBusinessOwner READ isBusinessOwner NOTIFY changed)
  Q_PROPERTY(QJsonObject business READ business NOTIFY changed)
  Q_PROPERTY(bool tokenLeft READ tokenLeft NOTIFY changed)
public:
  Session(Api* api, Preferences* prefs, CredentialStore* credentials, QObject* parent = nullptr);

  QCoro::Task<> init();
  QCoro::Task<LoginResult> login(QString username, QString password);
  QCoro::Task<LoginResult> verifyMfa(QString mfaToken, QString code);
  QCoro::Task<bool> refreshMe();
  QCoro::Task<> logout();

  bool ready() const { return ready_; }
  bool signedIn() const { return me_.has_value(); }
  const std::optional<QJsonObject>& me() const { return me_; }
  const std::optional<QString>& denied() const { return denied_; }
  QString deniedText() const { return denied_.value_or(QString()); }
  // The last sign-out could not delete the token from the credential store.
  bool tokenLeft() const { return tokenLeft_; }
  static QString tokenLeftText();

  QJsonObject business() const;
  QString username() const;
  QString businessName() const;
  QString scope() const;
  bool isOwner() const;
  bool isBusinessOwner() const;
  Q_INVOKABLE bool can(const QString& right) const;

  Api* api() const { return api_; }

  static inline const QString kTokenKey = QStringLiteral("business.token");
  static inline const QString kMeKey = QStringLiteral("business.me");
  // In the preferences while a token may be in the credential store without a stored
  // user (written before the token, removed after it), so a start knows to look.
  static inline const QString kTokenKeptKey = QStringLiteral("business.token.kept");

Q_SIGNALS:
  void changed();

private:
  QCoro::Task<LoginResult> accept(QJsonObject answer);
  QCoro::Task<> save();
  QCoro::Task<> clear();
  // Removes the token from the credential store; true when it is gone.
  QCoro::Task<bool> removeToken();

  Api* api_;
  Preferences* prefs_;
  CredentialStore* credentials_;
  std::optional<QJsonObject> me_;
  bool ready_ = false;
  std::optional<QString> denied_;
  // Bumped whenever the token changes hands (sign-in accepted, cleared), so a late
  // answer of an earlier session is not applied.
  quint64 epoch_ = 0;
  bool lastRefreshRefused_ = false;
  bool lastRefreshUnreadable_ = false;
  bool tokenLeft_ = false;
};
