// The whole-app zoom: the scale's steps, the pill, the limits, and the view with
// Ctrl + wheel, pinch, panning, the reset pill and zoomed dialogs.
#include "link/zoom/zuli_zoom.h"
#include "support/test_support.h"
#include "support/text_audit.h"
#include "support/view_rig.h"
#include "theme/app_fonts.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QQuickView>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

QMatrix4x4 scaled(double s) {
  QMatrix4x4 m;
  m.scale(float(s), float(s));
  return m;
}

void ctrlWheel(QQuickWindow* window, QPointF at, int delta, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
  QWheelEvent e(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(window, &e);
}

}  // namespace

class TestZuliZoom : public QObject {
  Q_OBJECT

  std::unique_ptr<test_support::ViewRig> rig_;
  QQuickWindow* window_ = nullptr;
  QObject* root_ = nullptr;
  ZuliZoomState* zoom_ = nullptr;

  // The zoom wrapper around a screen ("list", "plain" or "none"), as the app's root holds it.
  void show(const QString& screen) {
    rig_ = std::make_unique<test_support::ViewRig>(QStringLiteral("tests/link/zoom/ZoomHost.qml"), QSize(800, 600),
                                                   QVariantMap{{QStringLiteral("screen"), screen}});
    QVERIFY(rig_->ready());
    window_ = &rig_->view();
    root_ = rig_->root();
    QQuickItem* builder = root_->property("builder").value<QQuickItem*>();
    QVERIFY(builder);
    zoom_ = builder->property("zoom").value<QQuickItem*>()->property("zoomState").value<ZuliZoomState*>();
    QVERIFY(zoom_);
  }
  QQuickItem* find(const QString& key) { return rig_->item(key); }

private Q_SLOTS:
  void initTestCase() {
    // Every touch move reaches the handlers as sent, not merged per frame.
    qputenv("QML_NO_TOUCH_COMPRESSION", "1");
    test_support::registerQml();
  }
  void init() { test_support::failOnQmlWarnings(); }
  void cleanup() {
    rig_.reset();
    window_ = nullptr;
    root_ = nullptr;
    zoom_ = nullptr;
  }

  // The current scale follows the transform only by steps above 0.01; the view
  // pans and shows the pill only above 1.01.
  void theScaleMovesBySteps_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("redrawn");
    QTest::addColumn<bool>("zoomed");
    QTest::newRow("1.000 to 1.005: normal size") << 1.0 << 1.005 << 1.0 << false << false;
    QTest::newRow("1.000 to 1.010: normal size") << 1.0 << 1.01 << 1.0 << false << false;
    QTest::newRow("1.000 to 1.020: zoomed") << 1.0 << 1.02 << 1.02 << true << true;
    QTest::newRow("2.000 to 2.008: no redraw") << 2.0 << 2.008 << 2.0 << false << true;
    QTest::newRow("2.000 to 2.020: redraw") << 2.0 << 2.02 << 2.02 << true << true;
    QTest::newRow("2.000 to 1.000") << 2.0 << 1.0 << 1.0 << true << false;
  }
  void theScaleMovesBySteps() {
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, scale);
    QFETCH(bool, redrawn);
    QFETCH(bool, zoomed);
    ZuliZoomState state;
    state.setTransform(scaled(from));
    QSignalSpy redraws(&state, &ZuliZoomState::scaleChanged);
    state.setTransform(scaled(to));
    QCOMPARE(redraws.size(), redrawn ? 1 : 0);
    QCOMPARE(float(state.scale()), float(scale));
    QCOMPARE(state.zoomed(), zoomed);
  }

  void thePillText_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.5") << 1.5 << QStringLiteral("150%  →  100%");
    QTest::newRow("2") << 2.0 << QStringLiteral("200%  →  100%");
    QTest::newRow("4") << 4.0 << QStringLiteral("400%  →  100%");
    QTest::newRow("1.234 rounds down") << 1.234 << QStringLiteral("123%  →  100%");
    QTest::newRow("1.016 rounds up") << 1.016 << QStringLiteral("102%  →  100%");
  }
  void thePillText() {
    QFETCH(double, scale);
    QFETCH(QString, text);
    QCOMPARE(zuli_zoom::pillText(scale), text);
  }

  void theLargestScaleOfAnyAxis() {
    QMatrix4x4 m;
    m.scale(1.5f, 3.0f);
    QCOMPARE(float(zuli_zoom::maxScaleOnAxis(m)), 3.0f);
    QCOMPARE(float(zuli_zoom::maxScaleOnAxis(QMatrix4x4())), 1.0f);
  }

  // Whatever the gesture, the scale stays within 1..4 and the screen covers the view.
  void gesturesStayWithinTheLimits() {
    ZuliZoomState state;
    state.setViewWidth(800);
    state.setViewHeight(600);
    state.zoomBy(10, 400, 300);
    QCOMPARE(state.scale(), 4.0);
    state.zoomBy(0.01, 400, 300);
    QCOMPARE(state.scale(), 1.0);
    QCOMPARE(state.transform(), QMatrix4x4());
    for (int i = 0; i < 40; ++i)
      state.wheel(120, 10, 10);
    QCOMPARE(state.scale(), 4.0);
    state.reset();
    state.zoomBy(2, 400, 300);
    // The point under the fingers stays put.
    QCOMPARE(state.transform().map(QPointF(400, 300)), QPointF(400, 300));
    state.panBy(5000, 5000);
    QCOMPARE(state.transform().map(QPointF(0, 0)), QPointF(0, 0));
    state.panBy(-9000, -9000);
    QCOMPARE(state.transform().map(QPointF(800, 600)), QPointF(800, 600));
    state.zoomBy(0, 1, 1);
    state.zoomBy(-3, 1, 1);
    QCOMPARE(state.scale(), 2.0);
  }

  void panningOnlyWhenZoomed() {
    ZuliZoomState state;
    state.setViewWidth(800);
    state.setViewHeight(600);
    state.setTransform(scaled(1.005));
    state.panBy(-100, -100);
    QCOMPARE(state.transform(), scaled(1.005));
  }

  void thePillResets() {
    ZuliZoomState state;
    state.setTransform(scaled(1.5));
    QCOMPARE(state.pillText(), QStringLiteral("150%  →  100%"));
    state.reset();
    QCOMPARE(state.transform(), QMatrix4x4());
    QVERIFY(!state.zoomed());
  }

  // At normal size clicks reach the screen and a plain wheel scrolls it; Ctrl + wheel
  // zooms, the pill shows the zoom and resets it.
  void ctrlWheelZoomsAndThePillResets() {
    show(QStringLiteral("list"));
    QVERIFY(!find("zuli-zoom-reset"));
    // (The wheel goes first: a synthetic wheel after a synthetic click carries an older time.)
    QQuickItem* list = find("list");
    ctrlWheel(window_, {400, 300}, -120, Qt::NoModifier);
    QTRY_VERIFY(list->property("contentY").toDouble() > 0);
    QCOMPARE(zoom_->scale(), 1.0);
    QTRY_VERIFY(!list->property("moving").toBool());
    list->setProperty("contentY", 0);
    QQuickItem* button = find("button");
    QTest::mouseClick(window_, Qt::LeftButton, {}, button->mapToScene({10, 10}).toPoint());
    QCOMPARE(root_->property("clicks").toInt(), 1);

    for (int i = 0; i < 4; ++i)
      ctrlWheel(window_, {400, 300}, 120);
    QCOMPARE(float(zoom_->scale()), 2.0f);
    QQuickItem* pill = find("zuli-zoom-reset");
    QVERIFY(pill);
    QCOMPARE(pill->property("text").toString(), QStringLiteral("200%  →  100%"));
    QCOMPARE(pill->mapToScene({pill->width(), 0}), QPointF(790, 6));
    QTest::mouseClick(window_, Qt::LeftButton, {}, pill->mapToScene({pill->width() / 2, pill->height() / 2}).toPoint());
    QCOMPARE(zoom_->transform(), QMatrix4x4());
    QTRY_VERIFY(!find("zuli-zoom-reset"));
  }

  // At normal size the hidden pill lays out no text: its arrow, which the app's faces
  // lack, loads a face of the system only once the pill shows.
  void theHiddenPillLoadsNoFace() {
    const QFont systemDefault = QGuiApplication::font();
    QVERIFY(app_fonts::install(QDir(test_support::sourceDir()).filePath(QStringLiteral("assets/fonts"))));
    show(QStringLiteral("list"));
    const QStringList faces{QStringLiteral("Roboto"), QStringLiteral("Noto Sans Devanagari"),
                            QStringLiteral("Material Icons")};
    const QStringList hidden = test_support::textsOutsideFaces(window_->contentItem(), faces);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
    for (int i = 0; i < 4; ++i)
      ctrlWheel(window_, {400, 300}, 120);
    QTRY_VERIFY(find("zuli-zoom-reset"));
    const QStringList shown = test_support::textsOutsideFaces(window_->contentItem(), faces);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(QStringLiteral("\"200% → 100%\"")), qPrintable(shown.first()));
    QGuiApplication::setFont(systemDefault);
  }

  // Zoomed, a drag pans the enlarged screen.
  void aDragPansWhenZoomed() {
    show(QStringLiteral("plain"));
    QPoint at(400, 300);
    QTest::mousePress(window_, Qt::LeftButton, {}, at);
    for (int i = 1; i <= 10; ++i)
      QTest::mouseMove(window_, at + QPoint(10 * i, 0));
    QTest::mouseRelease(window_, Qt::LeftButton, {}, at + QPoint(100, 0));
    QCOMPARE(zoom_->transform(), QMatrix4x4());
    for (int i = 0; i < 4; ++i)
      ctrlWheel(window_, {400, 300}, 120);
    const QPointF before = zoom_->transform().map(QPointF(0, 0));
    QTest::mousePress(window_, Qt::LeftButton, {}, at);
    for (int i = 1; i <= 10; ++i)
      QTest::mouseMove(window_, at + QPoint(10 * i, 5 * i));
    QTest::mouseRelease(window_, Qt::LeftButton, {}, at + QPoint(100, 50));
    const QPointF after = zoom_->transform().map(QPointF(0, 0));
    QVERIFY2(after.x() > before.x() && after.y() > before.y(), qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                                                                             .arg(before.x()).arg(before.y())
                                                                             .arg(after.x()).arg(after.y())));
  }

  // Two fingers moving apart zoom in around them.
  void aPinchZooms() {
    show(QStringLiteral("plain"));
    QPointingDevice* touch = QTest::createTouchDevice();
    QTest::touchEvent(window_, touch).press(0, QPoint(350, 300)).press(1, QPoint(450, 300));
    for (int i = 1; i <= 10; ++i)
      QTest::touchEvent(window_, touch).move(0, QPoint(350 - 10 * i, 300)).move(1, QPoint(450 + 10 * i, 300));
    QTest::touchEvent(window_, touch).release(0, QPoint(250, 300)).release(1, QPoint(550, 300));
    QVERIFY2(zoom_->scale() > 1.5, qPrintable(QString::number(zoom_->scale())));
    QVERIFY(zoom_->scale() <= 4.0);
    // Around the point between the fingers.
    const QPointF middle = zoom_->transform().map(QPointF(400, 300));
    QVERIFY2(qAbs(middle.x() - 400) < 0.5 && qAbs(middle.y() - 300) < 0.5,
             qPrintable(QStringLiteral("%1,%2").arg(middle.x()).arg(middle.y())));
    QVERIFY(find("zuli-zoom-reset"));
  }

  // Dialogs stand in the window's overlay layer: they zoom with the screen.
  void dialogsZoomWithTheScreen() {
    show(QStringLiteral("plain"));
    for (int i = 0; i < 4; ++i)
      ctrlWheel(window_, {400, 300}, 120);
    QObject* dialog = root_->property("dialog").value<QObject*>();
    QMetaObject::invokeMethod(dialog, "open");
    QQuickItem* box = qobject_cast<QQuickItem*>(dialog->property("contentItem").value<QObject*>())->parentItem();
    QTRY_VERIFY(box->isVisible());
    // Once its opening animation has ended, it stands twice as large.
    QTRY_COMPARE(box->mapRectToScene(QRectF(0, 0, box->width(), box->height())).width(), box->width() * 2);
    QMetaObject::invokeMethod(dialog, "close");
  }

  void withNoScreenTheHostStillStands() {
    show(QStringLiteral("none"));
    QVERIFY(find("zuli-zoom"));
    QVERIFY(!find("zuli-zoom-reset"));
  }
};

QTEST_MAIN(TestZuliZoom)
#include "test_zuli_zoom.moc"
