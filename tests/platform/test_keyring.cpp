#include "platform/keychain_credential_store.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QUuid>

// Round trip through the real Secret Service: this test re-runs itself inside a
// private session bus with an unlocked keyring.
class TestKeyring : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void roundTrip() {
    if (!qEnvironmentVariableIsSet("KEYRING_INSIDE")) {
      QProcess child;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("KEYRING_INSIDE"), QStringLiteral("1"));
      child.setProcessEnvironment(env);
      child.setProcessChannelMode(QProcess::ForwardedChannels);
      child.start(qEnvironmentVariable("KEYRING_TEST_SCRIPT"), {QCoreApplication::applicationFilePath()});
      QVERIFY(child.waitForFinished(120000));
      QCOMPARE(child.exitCode(), 0);
      return;
    }
    KeychainCredentialStore store(QStringLiteral("TALVEX Business test"));
    const QString key = QStringLiteral("business.token");
    const QString secret = QUuid::createUuid().toString();
    QVERIFY(!QCoro::waitFor(store.read(key)).has_value());
    QVERIFY(QCoro::waitFor(store.write(key, secret)));
    QCOMPARE(QCoro::waitFor(store.read(key)).value_or(QString()), secret);
    QVERIFY(QCoro::waitFor(store.remove(key)));
    QVERIFY(!QCoro::waitFor(store.read(key)).has_value());
    // Removing what is not there still leaves the key gone.
    QVERIFY(QCoro::waitFor(store.remove(key)));
  }
};

QTEST_GUILESS_MAIN(TestKeyring)
#include "test_keyring.moc"
