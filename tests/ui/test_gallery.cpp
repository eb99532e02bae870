// A screenshot of the shared pieces under a real X server, kept in the build folder.
#include "support/test_support.h"
#include "support/text_audit.h"

#include <QAccessible>
#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

bool near(QRgb a, QRgb b, int tolerance) {
  return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
         qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace

class TestGallery : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    // As with a screen reader attached.
    QAccessible::setActive(true);
    test_support::registerQml();
  }

  void screenshot() {
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    view.setSource(QUrl::fromLocalFile(test_support::sourceDir() + QStringLiteral("/tests/ui/Gallery.qml")));
    QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QMetaObject::invokeMethod(view.rootObject(), "openAll");
    QTest::qWait(800);  // dialog and snack bar transitions
    const QImage shot = view.grabWindow();
    QVERIFY(!shot.isNull());
    const QString path = QDir(test_support::buildDir()).filePath(QStringLiteral("ui-gallery.png"));
    QVERIFY(shot.save(path));
    qInfo("screenshot: %s", qPrintable(path));
    // Every text of the pieces is read out by the accessible tree and shown as written.
    QCOMPARE(test_support::unreadTexts(&view), QStringList());
    QCOMPARE(test_support::upperCasedTexts(&view), QStringList());

    const QImage img = shot.convertToFormat(QImage::Format_RGB32).scaled(1280, 800);
    // The backdrop: dark navy below the panels, a grid line a little lighter.
    const QRgb floor = img.pixel(600, 790);
    QVERIFY2(qRed(floor) < 40 && qGreen(floor) < 40 && qBlue(floor) < 50, qPrintable(QString::number(floor, 16)));
    // Orange appears (accent bar, progress fill, figures) and blue (the second glow).
    int orange = 0, light = 0;
    for (int y = 0; y < img.height(); y += 2)
      for (int x = 0; x < img.width(); x += 2) {
        const QRgb p = img.pixel(x, y);
        if (near(p, qRgb(0xFB, 0x92, 0x3C), 40))
          ++orange;
        if (qGray(p) > 200)
          ++light;
      }
    QVERIFY2(orange > 200, qPrintable(QString::number(orange)));
    QVERIFY2(light > 200, qPrintable(QString::number(light)));  // text
  }
};

QTEST_MAIN(TestGallery)
#include "test_gallery.moc"
