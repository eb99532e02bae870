// Screenshots under a real X server, kept in build/artefacts/screens: the home
// shell with its name plate and strips under a popup, the same after closing the
// popups, and the till zoomed to 200 % with the reset pill.
#include "../root/start_app.h"
#include "business_app.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "link/zuli_places.h"
#include "support/fake_platform.h"
#include "support/test_support.h"
#include "test_backend.h"

#include <QDir>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickView>
#include <QSslConfiguration>
#include <QTest>

namespace {

// Unlike a plain child search, this tests `root` itself too and accepts a null root. `isVisible()`
// is also false for an item under a hidden parent, so a match is visible all the way up.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
  if (!root)
    return nullptr;
  if (root->objectName() == name && root->isVisible())
    return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = findItem(child, name))
      return found;
  return nullptr;
}

// Each channel is compared by itself and the limit is included: with tolerance 24, a red of 100 is
// near 124 and a red of 99 is not.
bool near(QRgb a, QRgb b, int tolerance) {
  return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
         qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// How many pixels of `rect` are near `colour`.
int count(const QImage& shot, const QRect& rect, QRgb colour, int tolerance = 24) {
  int n = 0;
  // `bottom()` and `right()` of a QRect are the last row and column inside it, hence `<=`. A 200
  // by 40 rectangle at the origin covers x 0 to 199 and y 0 to 39. The rectangle must lie within
  // the image.
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (near(shot.pixel(x, y), colour, tolerance))
        ++n;
  return n;
}

// The click goes to the window at the item's centre, so whatever lies on top there receives it.
// The item must not be null and must already be in a window.
void click(QQuickItem* item) {
  QTest::mouseClick(item->window(), Qt::LeftButton, {},
                    item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

}  // namespace

class TestZuliScreens : public QObject {
  Q_OBJECT

  QTemporaryDir assets_;

  // The file keeps the full resolution of the grab, while the returned image is scaled to the
  // view's size. Scene coordinates then serve as pixel positions: at a device pixel ratio of 2, a
  // 2560 by 1600 grab comes back as 1280 by 800. A failed save gives a warning and the pixel
  // checks go on.
  QImage save(QQuickView& view, const QString& name) {
    const QImage shot = view.grabWindow().convertToFormat(QImage::Format_RGB32);
    const QString path = QDir(test_support::buildDir()).filePath(QStringLiteral("artefacts/screens/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!shot.save(path))
      qWarning("could not save %s", qPrintable(path));
    qInfo("screenshot: %s", qPrintable(path));
    return shot.scaled(view.size());
  }

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    // `QFile::copy` does not create directories, so the folder is made first. `assets_` is later
    // handed to the app as its asset directory.
    QDir(assets_.path()).mkpath(QStringLiteral("assets"));
    QFile::copy(test_support::sourceDir() + QStringLiteral("/assets/i18n.json"),
                assets_.filePath(QStringLiteral("assets/i18n.json")));
  }

  void homeWithPlacementsAndZoom() {
    TestBackend backend;
    // Pictures load through the views' own network access, which must trust the test CA.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The test certificates are added to the default ones, not put in their place. The default
    // configuration holds for the whole process and is set before the view exists, so that its
    // connections pick it up.
    tls.addCaCertificates(backend.caCertificates());
    QSslConfiguration::setDefaultConfiguration(tls);
    QJsonObject& places = backend.data(QStringLiteral("places"));
    QJsonArray shown;
    // Keeps four known blocks in the backend's order, so the test knows which popups will come and
    // in which order to close them.
    for (const QJsonValue& v : places.value(QStringLiteral("every_block")).toArray()) {
      const QString id = v.toObject().value(QStringLiteral("id")).toString();
      if (id == QLatin1String("welcome") || id == QLatin1String("sale-ends") || id == QLatin1String("tip") ||
          id == QLatin1String("how-to"))
        shown.append(v);
    }
    // Replaces all lists at once, leaving "en" as the one language with placements.
    places.insert(QStringLiteral("lists"), QJsonObject{{QStringLiteral("en"), shown}});

    FakePlatform device;
    // Declared after the backend and the device, so the view is destroyed before them.
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // The last check of this test relies on the width of 1280.
    view.resize(1280, 800);
    BusinessApp* app = startApp(device.platform(), backend.baseUrl(), assets_.path(), &view, backend.caCertificates());
    QVERIFY(app);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(QCoro::waitFor(app->session()->login(QStringLiteral("ravi"), QStringLiteral("ravi@123"))).ok);
    QQuickItem* root = view.contentItem();
    QTRY_VERIFY(findItem(root, QStringLiteral("home-shell")));
    // The popup and the plate depend on answers from the backend, so they are waited for. The
    // strips come from the same list as the popup and are checked straight away.
    QTRY_VERIFY(findItem(root, QStringLiteral("zuli-place-tip")));
    QTRY_VERIFY(findItem(root, QStringLiteral("zuli-name-plate")));
    QVERIFY(findItem(root, QStringLiteral("zuli-places-top")));
    QVERIFY(findItem(root, QStringLiteral("zuli-places-bottom")));

    // The popup over the dimmed home.
    QImage shot = save(view, QStringLiteral("places-popup.png"));
    const QRect corner(0, 0, 200, 40);
    // The corner has 8000 pixels, and fewer than 40 may come near the purple even with this wide
    // tolerance. An undimmed strip would give far more.
    QVERIFY(count(shot, corner, qRgb(0x7C, 0x3A, 0xED), 60) < 40);  // the strip's purple is dimmed

    // The popups come one after the other: "how-to" shows after "tip" is closed. Both must be gone
    // before the next picture, or the home would still be dimmed and the colour counts below would
    // fail.
    click(findItem(root, QStringLiteral("zuli-place-close-tip")));
    QTRY_VERIFY(findItem(root, QStringLiteral("zuli-place-how-to")));
    click(findItem(root, QStringLiteral("zuli-place-close-how-to")));
    QTRY_VERIFY(!findItem(root, QStringLiteral("zuli-places-popup")));

    // The home shell with the plate in the app bar and the strips.
    shot = save(view, QStringLiteral("home-plate-strip.png"));
    QQuickItem* top = findItem(root, QStringLiteral("zuli-places-top"));
    // The first 300 pixels of the strip's width are enough to find its gradient.
    const QRect strip = top->mapRectToScene(QRectF(0, 0, 300, top->height())).toRect();
    QVERIFY2(count(shot, strip, qRgb(0x7C, 0x3A, 0xED), 40) > 500, "the strip's gradient");
    QQuickItem* plate = findItem(root, QStringLiteral("zuli-name-plate"));
    const QRect plateRect = plate->mapRectToScene(QRectF(0, 0, plate->width(), plate->height())).toRect();
    QVERIFY2(count(shot, plateRect, qRgb(0xE5, 0x10, 0x1B), 40) > 100, "the plate's red");
    QVERIFY2(count(shot, plateRect, qRgb(0xFA, 0xCC, 0x15), 50) > 5, "the stripe's yellow");

    // The till at 200 % with the pill.
    QQuickItem* zoom = findItem(root, QStringLiteral("zuli-zoom"));
    const QPointF middle = zoom->mapToScene(QPointF(zoom->width() / 2, zoom->height() / 2));
    // A delta of 120 is one notch of an ordinary wheel. Four notches with Ctrl held take the zoom
    // from 100 % to the 200 % that the pill shows.
    for (int i = 0; i < 4; ++i) {
      QWheelEvent e(middle, view.mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
      // `sendEvent` delivers the event before it returns, so the pill can be looked up right after
      // the loop without waiting.
      QCoreApplication::sendEvent(&view, &e);
    }
    QQuickItem* pill = findItem(root, QStringLiteral("zuli-zoom-reset"));
    QVERIFY(pill);
    QCOMPARE(pill->property("text").toString(), QStringLiteral("200%  →  100%"));
    shot = save(view, QStringLiteral("till-zoom-200.png"));
    const QRect pillRect = pill->mapRectToScene(QRectF(0, 0, pill->width(), pill->height())).toRect();
    QVERIFY2(count(shot, pillRect, qRgb(255, 255, 255), 60) > 20, "the pill's white text");
    // The strips are not zoomed: the top strip keeps its place and size.
    QCOMPARE(top->mapRectToScene(QRectF(0, 0, top->width(), top->height())).toRect(),
             QRect(0, 0, 1280, int(top->height())));
  }
};

QTEST_MAIN(TestZuliScreens)
#include "test_zuli_screens.moc"
