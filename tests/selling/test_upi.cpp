/*
 * Checks the UPI payment link first as text and then as a picture. The link tests compare upiLink
 * with full expected strings, the QR tests feed such links to the encoder and read the image back
 * with zbarimg, and the last test does the same with a panel grabbed from a real window. The
 * images go through decode and a temporary directory shared by the tests, so zbarimg must be
 * installed where they run.
 */
#include "api/api.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/session.h"
#include "screens/selling/upi_link.h"
#include "screens/selling/upi_qr.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

// The UPI payment link and its QR code, read back by a real QR decoder.
class TestUpi : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // What zbarimg reads from an image; empty when it finds no code.
  QString decode(const QImage& image, const QString& name) {
    const QString path = dir_.filePath(name + QStringLiteral(".png"));
    // Failures come back as texts in angle brackets. They can never equal a link, so the
    // comparison fails and shows the reason.
    if (!image.save(path))
      return QStringLiteral("<not saved>");
    QProcess zbar;
    // With --raw the output is the bare content, without the code type in front of it.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("--nodbus"), path});
    // Also false when the program could not be started at all, for instance because it is not
    // installed.
    if (!zbar.waitForFinished(20000))
      return QStringLiteral("<zbarimg did not finish>");
    QString out = QString::fromUtf8(zbar.readAllStandardOutput());
    // zbarimg ends its output with a line break that is not part of the code. Just one is cut off.
    if (out.endsWith(QLatin1Char('\n')))
      out.chop(1);
    return out;
  }

  // Leaving out the name gives an account without that key, which is a different case from a name
  // that is there but blank.
  static QJsonValue account(const QJsonValue& id, const QJsonValue& name = QJsonValue::Undefined) {
    QJsonObject upi;
    upi.insert(QStringLiteral("id"), id);
    if (!name.isUndefined())
      upi.insert(QStringLiteral("name"), name);
    return upi;
  }

private Q_SLOTS:
  // A failure here stops the whole run, since decode could not write its images.
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void link_data() {
    QTest::addColumn<QJsonValue>("upi");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("link");
    QTest::newRow("name with a space") << account("ashakirana@okaxis", "Ram Stores") << 1235.0
                                       << "upi://pay?pa=ashakirana%40okaxis&pn=Ram%20Stores&am=1235.00&cu=INR&tn=Bill";
    // Unescaped, the ampersand would end the name and start a new parameter, and a plus could be
    // read as a space. A space is written %20.
    QTest::newRow("ampersand and plus") << account("patil.sons@ybl", "Patil & Sons + Co") << 99.5
                                        << "upi://pay?pa=patil.sons%40ybl&pn=Patil%20%26%20Sons%20%2B%20Co&am=99.50&cu=INR&tn=Bill";
    // These marks stay as they are in the id, while the @ beside them becomes %40.
    QTest::newRow("unreserved marks stay") << account("a-b_c.d!~*\'()@x", "=?/#%") << 1.0
                                           << "upi://pay?pa=a-b_c.d!~*'()%40x&pn=%3D%3F%2F%23%25&am=1.00&cu=INR&tn=Bill";
    // Escapes are made from UTF-8 bytes: three characters of three bytes each give nine escapes.
    QTest::newRow("devanagari name") << account("x@y", QString::fromUtf8("राम")) << 10.0
                                     << "upi://pay?pa=x%40y&pn=%E0%A4%B0%E0%A4%BE%E0%A4%AE&am=10.00&cu=INR&tn=Bill";
    // An id stored as a number is written as plain digits, without a fraction or an exponent.
    QTest::newRow("numeric id") << account(9876543210.0, "Asha") << 0.01
                                << "upi://pay?pa=9876543210&pn=Asha&am=0.01&cu=INR&tn=Bill";
    // A missing name leaves pn without a value, and the amount is rounded to two decimals: 12.345
    // becomes 12.35.
    QTest::newRow("no name") << account("x@y") << 12.345
                             << "upi://pay?pa=x%40y&pn=&am=12.35&cu=INR&tn=Bill";
    QTest::newRow("amount 0") << account("x@y", "A") << 0.0 << "";
    QTest::newRow("negative amount") << account("x@y", "A") << -5.0 << "";
    QTest::newRow("empty id") << account("", "A") << 5.0 << "";
    QTest::newRow("null account") << QJsonValue(QJsonValue::Null) << 5.0 << "";
    QTest::newRow("no account") << QJsonValue() << 5.0 << "";
  }

  void link() {
    QFETCH(QJsonValue, upi);
    QFETCH(double, amount);
    QFETCH(QString, link);
    QCOMPARE(pay_sheet::upiLink(upi, amount), link);
  }

  // The links come from upiLink itself. Their wording is settled by the link test, so a failure
  // here points to the QR code.
  void qrDecodesToTheLink_data() {
    QTest::addColumn<QString>("link");
    QTest::newRow("short") << pay_sheet::upiLink(account("ram@upi", "Ram Stores"), 1235);
    QTest::newRow("space and ampersand")
        << pay_sheet::upiLink(account("ashakirana@okaxis", "Asha Kirana & General Stores"), 12345.5);
    // Each Devanagari letter takes nine characters once escaped, so this link needs a much denser
    // code in the same 180 pixels.
    QTest::newRow("long devanagari name")
        << pay_sheet::upiLink(account("sureshpatil.kiranaandgeneral@okhdfcbank", QString::fromUtf8("सुरेश पाटील किराणा & जनरल स्टोअर्स")), 99999.99);
  }

  void qrDecodesToTheLink() {
    QFETCH(QString, link);
    // decode returns an empty text when it finds no code, so an empty link would compare equal to
    // a blank image. This check rules that out.
    QVERIFY(link.startsWith(QStringLiteral("upi://pay?pa=")));
    // The panel's size: 180 square with a 10-pixel quiet margin.
    QCOMPARE(decode(upi_qr::image(link, 180, 10), QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')), link);
  }

  // A QR code of version v is 17 + 4v modules wide, so version 1 gives 21 and version 2 gives 25.
  // One byte over the limit of 17 must move to the next version and no further.
  void smallestVersionAtLevelL() {
    // 8-bit mode at level L: version 1 holds 17 bytes, version 2 holds 32.
    QCOMPARE(upi_qr::encode(QString(17, QLatin1Char('a'))).width, 21);
    QCOMPARE(upi_qr::encode(QString(18, QLatin1Char('a'))).width, 25);
    QVERIFY(upi_qr::encode(QString()).isEmpty());
  }

  // The panel on screen: the grabbed view decodes to the link of the session's account.
  void panelOnScreen() {
    test_support::registerQml();
    test_support::failOnQmlWarnings();
    FakePlatform fakes;
    // Token and profile are stored before session.init(), which has to find them for the session
    // to count as signed in.
    fakes.credentials.secrets.insert(QStringLiteral("business.token"), QStringLiteral("tok-1"));
    fakes.prefs.values.insert(
        QStringLiteral("business.me"),
        QStringLiteral("{\"user\":{\"username\":\"asha\"},\"business\":{\"slug\":\"s12\",\"name\":\"Asha Kirana Store\","
                       "\"upi\":{\"id\":\"ashakirana@okaxis\",\"name\":\"Asha Kirana & Sons\"}},\"can\":[\"till\"]}"));
    Api api(QStringLiteral("https://127.0.0.1:9"));
    Session session(&api, &fakes.prefs, &fakes.credentials);
    QCoro::waitFor(session.init());
    QVERIFY(session.signedIn());
    Catalog catalog(&fakes.prefs);
    BillQueue queue(&fakes.prefs);
    // Declared after the objects it is given pointers to, so it is destroyed before them.
    BusinessApp app(fakes.platform(), &api, &session, &catalog, &queue);

    QFile host(dir_.filePath(QStringLiteral("host.qml")));
    QVERIFY(host.open(QIODevice::WriteOnly));
    // The panel gets only an amount, so the account must come from the session. The black ground
    // means that the light margin a decoder needs has to be drawn by the panel itself.
    host.write("import QtQuick\nimport Tillora\n"
               "Rectangle { color: \"black\"; width: 400; height: 400\n"
               "  UpiQr { x: 20; y: 20; width: 360; amount: 1235 } }\n");
    // Closing writes the buffered text to disk before the view reads the file.
    host.close();
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setSource(QUrl::fromLocalFile(host.fileName()));
    view.show();
    QVERIFY(view.rootObject());
    auto* panel = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("upi-qr"));
    QVERIFY(panel);
    QTRY_VERIFY(panel->isVisible());
    const QImage shot = view.grabWindow();
    const QPointF at = panel->mapToScene(QPointF(0, 0));
    // The crop is rounded outwards to whole pixels, so no edge of the panel is cut off.
    const QImage crop = shot.copy(QRectF(at, panel->size()).toAlignedRect());
    QCOMPARE(decode(crop, QStringLiteral("panel")),
             QStringLiteral("upi://pay?pa=ashakirana%40okaxis&pn=Asha%20Kirana%20%26%20Sons&am=1235.00&cu=INR&tn=Bill"));
  }
};

QTEST_MAIN(TestUpi)
#include "test_upi.moc"
