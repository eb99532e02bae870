/*
 * Builds a complete app on fake device stores and a test backend, then brings it to the sign-in
 * state the options ask for. The order matters: clock, services and backend data are set first,
 * sign-in follows, and BusinessApp is created last on the prepared objects. The request log is
 * cleared at the end, so requests() shows only what happened after set-up. Rights are changed by
 * rewriting the user's record in the backend's data.
 */
#include "support/signed_in_app.h"

#include "support/test_support.h"
#include "utils/bt_io.h"
#include "utils/receipt_doc.h"

#include <QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// QCoro::waitFor never returns for a task that throws: a user without the right gets no catalogue.
QCoro::Task<> refreshQuietly(Catalog* catalog, Api* api) {
  try {
    co_await catalog->refresh(api);
  } catch (...) {
  }
}

// Changes one fixture user's record of the backend.
void editUser(TestBackend& backend, const QString& user, const std::function<void(QJsonObject&)>& edit) {
  // `auth` refers to the backend's own data, but the array and the user taken from it are copies,
  // so both are written back after the edit. An unknown user changes no record.
  QJsonObject& auth = backend.data(QStringLiteral("auth"));
  QJsonArray users = auth.value(QStringLiteral("users")).toArray();
  for (int i = 0; i < users.size(); ++i) {
    QJsonObject u = users[i].toObject();
    if (u.value(QStringLiteral("username")).toString() != user)
      continue;
    edit(u);
    users[i] = u;
  }
  auth.insert(QStringLiteral("users"), users);
}

}  // namespace

SignedInApp::SignedInApp(const Options& options)
    : api(backend.baseUrl(), backend.caCertificates()), session(&api, &device.prefs, &device.credentials),
      catalog(&device.prefs), queue(&device.prefs, &device.clock, &device.random) {
  // Set before anything is started, so sign-in already sees the chosen moment.
  if (options.now)
    device.clock.current = *options.now;
  if (options.printing) {
    ReceiptFonts::setFolder(QDir(test_support::sourceDir()).filePath(QStringLiteral("assets/fonts")));
    // Cast to the interface before it becomes a void*, since a void* may only be turned back into
    // the pointer type it was made from.
    device.services.insert(QString::fromLatin1(services::kPrinting), static_cast<services::Printing*>(&printing));
    device.services.insert(QString::fromLatin1(services::kShare), static_cast<services::Share*>(&share));
    bt_io::setChannel(&channel);
    bluetooth_ = true;
  }
  // Rights go in before the fixtures, so a fixture edit sees them and has the last word; both
  // precede sign-in, so the user's answer is fetched after them.
  if (!options.rights.isEmpty())
    setRights(backend, options.user, options.rights);
  if (options.fixtures)
    options.fixtures(backend);

  switch (options.signIn) {
  case SignIn::restored:
    restore(options.user);
    if (options.catalogue) {
      // The scope comes from the session, so the catalogue can only be loaded once the session is
      // restored.
      QCoro::waitFor(catalog.load(session.scope()));
      QCoro::waitFor(refreshQuietly(&catalog, &api));
    }
    break;
  case SignIn::tokenOnly:
    // Only the Api gets the token; session.init() is not called and nothing is stored on the
    // device.
    api.setToken(backend.issueToken(options.user));
    break;
  case SignIn::signedOut:
    QCoro::waitFor(session.init());
    break;
  case SignIn::none:
    break;
  }
  app = std::make_unique<BusinessApp>(device.platform(), &api, &session, &catalog, &queue);
  backend.clearLog();
}

SignedInApp::~SignedInApp() {
  // bt_io holds a pointer to the channel member, so it is taken back before that member is
  // destroyed. Without printing the channel was not set here and is left alone.
  if (bluetooth_)
    bt_io::setChannel(nullptr);
  settle();  // before the backend goes
}

// Runs the event loop instead of blocking, so replies still under way can be delivered.
void SignedInApp::settle() { QTest::qWait(20); }

// As at start-up: the user's last answer and token on the device, the session restored
// from them and the user refreshed in the background.
void SignedInApp::restore(const QString& user) {
  const QString token = backend.issueToken(user);
  // The token is lent to the Api just to fetch the user's answer and then removed, so the session
  // starts with it only in the credential store.
  api.setToken(token);
  const QJsonObject me = QCoro::waitFor(api.get(QStringLiteral("/api/v1/store/me")));
  api.setToken(std::nullopt);
  // Written straight into the map, past set(), so the write counters, the log and the failure
  // switches stay untouched for the test.
  device.prefs.values.insert(Session::kMeKey, QString::fromUtf8(QJsonDocument(me).toJson(QJsonDocument::Compact)));
  device.credentials.secrets.insert(Session::kTokenKey, token);
  // Watching starts before init() so that the restored session's own signal is counted as the
  // first of the two.
  QSignalSpy changed(&session, &Session::changed);
  QCoro::waitFor(session.init());
  // The restored session says so once; the background refresh's answer says so again.
  if (!QTest::qWaitFor([&] { return changed.size() >= 2; }, 30000))
    qWarning("the background refresh of the user never answered");
}

bool SignedInApp::signIn(const QString& user) {
  QCoro::waitFor(session.init());
  const LoginResult first = QCoro::waitFor(session.login(user, user + QStringLiteral("@123")));
  // A token here means a second step is due, and that step's result decides; otherwise the first
  // answer is final.
  if (first.mfaToken)
    return QCoro::waitFor(session.verifyMfa(*first.mfaToken, QStringLiteral("246810"))).ok;
  return first.ok;
}

QList<BackendRequest> SignedInApp::requests(const QString& method, const QString& path) const {
  QList<BackendRequest> out;
  for (const BackendRequest& r : backend.requests(path))
    if (r.method == method)
      out << r;
  return out;
}

void SignedInApp::setRights(TestBackend& backend, const QString& user, const QStringList& can) {
  // Replaces the whole list, so rights missing from `can` are lost; grant() keeps them.
  editUser(backend, user, [&can](QJsonObject& u) { u.insert(QStringLiteral("can"), QJsonArray::fromStringList(can)); });
}

void SignedInApp::grant(TestBackend& backend, const QString& user, const QString& right) {
  editUser(backend, user, [&right](QJsonObject& u) {
    // A user without a list of its own has the default rights; an owner also has "owner".
    QJsonArray can = u.contains(QStringLiteral("can")) ? u.value(QStringLiteral("can")).toArray()
                                                      : QJsonArray{QStringLiteral("till"), QStringLiteral("checkin")};
    if (u.value(QStringLiteral("owner")).toBool())
      can.append(QStringLiteral("owner"));
    can.append(right);
    // From here on the user has a list of its own: an owner without one who is granted "x" ends
    // with till, checkin, owner and x.
    u.insert(QStringLiteral("can"), can);
  });
}
