// Screenshots of team check-ins and of the messages waiting for approval under a
// real X server, pushed as the Today tab pushes them, against the HTTPS test backend; kept in
// the build folder under artefacts/screens.
#include "i18n/i18n.h"
#include "support/test_support.h"
#include "support/view_rig.h"
#include "today_rig.h"

#include <QDir>
#include <QTest>

using test_support::ViewRig;

namespace {

bool near(QRgb a, QRgb b, int tolerance) {
  return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
         qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

int pixelsNear(const QImage& shot, QRgb colour) {
  const QImage img = shot.convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2)
      n += near(img.pixel(x, y), colour, 40) ? 1 : 0;
  return n;
}

QString save(const QImage& shot, const QString& name) {
  const QString dir = QDir(test_support::buildDir()).filePath(QStringLiteral("artefacts/screens"));
  QDir().mkpath(dir);
  const QString path = QDir(dir).filePath(name);
  return shot.save(path) ? path : QString();
}

}  // namespace

class TestOwnerScreenshots : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { test_support::registerQml(); }

  void teamAndHeld() {
    i18n::appLang().set(QStringLiteral("en"));
    TodayRig rig;
    ViewRig view(QStringLiteral("tests/owner/today/OwnerHost.qml"), QSize(800, 1000));
    QVERIFY(view.ready());

    QMetaObject::invokeMethod(view.root(), "show", Q_ARG(QVariant, QStringLiteral("team")));
    QTRY_VERIFY(view.item(QStringLiteral("team-person-5")));
    QTRY_VERIFY(!view.object(QStringLiteral("nav-stack"))->property("busy").toBool());
    const QImage team = view.view().grabWindow();
    QVERIFY(!team.isNull());
    const QString teamPath = save(team, QStringLiteral("team.png"));
    QVERIFY(!teamPath.isEmpty());
    qInfo("screenshot: %s", qPrintable(teamPath));
    // Checked-out people in blue, those still in in green.
    QVERIFY2(pixelsNear(team, qRgb(0x38, 0xBD, 0xF8)) > 30, "no blue");
    QVERIFY2(pixelsNear(team, qRgb(0x2B, 0xF0, 0xA0)) > 30, "no green");

    view.pop();
    QTRY_COMPARE(view.depth(), 1);
    QMetaObject::invokeMethod(view.root(), "show", Q_ARG(QVariant, QStringLiteral("held")));
    QTRY_VERIFY(view.item(QStringLiteral("held-card-103")));
    QVERIFY(view.click(QStringLiteral("held-open-101")));
    QTRY_VERIFY(view.item(QStringLiteral("held-send-101")));
    QTRY_VERIFY(!view.object(QStringLiteral("nav-stack"))->property("busy").toBool());
    const QImage held = view.view().grabWindow();
    QVERIFY(!held.isNull());
    const QString heldPath = save(held, QStringLiteral("held.png"));
    QVERIFY(!heldPath.isEmpty());
    qInfo("screenshot: %s", qPrintable(heldPath));
    // The channel icons in amber, the accent "Send now" button.
    QVERIFY2(pixelsNear(held, qRgb(0xFF, 0xB2, 0x3F)) > 30, "no amber");
  }
};

QTEST_MAIN(TestOwnerScreenshots)
#include "test_owner_screenshots.moc"
