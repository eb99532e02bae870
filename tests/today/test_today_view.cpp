// The Today tab offscreen against the HTTPS test backend: the figures, the refunds
// line, a greyed alert row and the till button.
#include "i18n/i18n.h"
#include "support/test_support.h"
#include "today_rig.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

// Walks the visual tree depth first and gives the first visible item with that objectName, testing
// a child before its own children. A hidden child is skipped with everything under it, root itself
// is not compared, and no match gives nullptr.
QQuickItem* shown(QQuickItem* root, const QString& key) {
  for (QQuickItem* child : root->childItems()) {
    if (!child->isVisible())
      continue;
    if (child->objectName() == key)
      return child;
    if (QQuickItem* found = shown(child, key))
      return found;
  }
  return nullptr;
}

}  // namespace

class TestTodayView : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { test_support::registerQml(); }

  void figuresAndTill() {
    i18n::appLang().set(QStringLiteral("en"));
    // Declared before the view, so the view is destroyed first and the rig outlives it.
    TodayRig rig;
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(800, 2400);
    view.setSource(QUrl::fromLocalFile(test_support::sourceDir() + QStringLiteral("/tests/today/TodayHost.qml")));
    view.show();
    QVERIFY(view.status() == QQuickView::Ready && QTest::qWaitForWindowExposed(&view));
    QQuickItem* root = view.contentItem();
    // Waits for the total to appear; the figures after it are then read at once, without a retry.
    QTRY_VERIFY(shown(root, QStringLiteral("today-total")));
    QCOMPARE(shown(root, QStringLiteral("today-total"))->property("text").toString(), QString::fromUtf8("₹1,500.00"));
    QCOMPARE(shown(root, QStringLiteral("today-refunds"))->property("text").toString(),
             QString::fromUtf8("Returns: 2 · refunded ₹180.00"));
    QCOMPARE(shown(root, QStringLiteral("today-count-returns_waiting"))->property("text").toString(), QStringLiteral("0"));
    QTRY_VERIFY(shown(root, QStringLiteral("today-team")));
    QQuickItem* till = shown(root, QStringLiteral("today-till"));
    QVERIFY(till);
    // Calls clicked on the item instead of sending a mouse event, so the button's place in the
    // window does not matter.
    QMetaObject::invokeMethod(till, "clicked");
    QCOMPARE(view.rootObject()->property("askedTab").toString(), QStringLiteral("till"));
  }
};

QTEST_MAIN(TestTodayView)
#include "test_today_view.moc"
