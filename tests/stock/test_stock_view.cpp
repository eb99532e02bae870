// The stock tab offscreen against the HTTPS test backend: jobs, Done, and a tile's
// screen that reloads the jobs when it closes.
#include "i18n/i18n.h"
#include "stock_rig.h"
#include "support/test_support.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

namespace {

class Screen {
public:
  Screen() {
    view_.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view_.setResizeMode(QQuickView::SizeRootObjectToView);
    view_.resize(800, 1300);
    view_.setSource(QUrl::fromLocalFile(test_support::sourceDir() + QStringLiteral("/tests/stock/StockHost.qml")));
    view_.show();
  }
  bool ready() { return view_.rootObject() && QTest::qWaitForWindowExposed(&view_); }

  // A shown item of that key (list rows have only a visual parent).
  QQuickItem* item(const QString& key) { return shown(view_.contentItem(), key); }
  static QQuickItem* shown(QQuickItem* root, const QString& key) {
    for (QQuickItem* child : root->childItems()) {
      if (!child->isVisible() || child->opacity() <= 0)
        continue;
      if (child->objectName() == key)
        return child;
      if (QQuickItem* found = shown(child, key))
        return found;
    }
    return nullptr;
  }
  QString text(const QString& key) {
    QQuickItem* i = item(key);
    return i ? i->property("text").toString() : QStringLiteral("<%1 not shown>").arg(key);
  }
  // Clicks the middle of a shown, enabled item once it has stopped moving.
  bool click(const QString& key) {
    QQuickItem* stack = item(QStringLiteral("nav-stack"));
    for (int n = 0; n < 100 && stack && stack->property("busy").toBool(); ++n)
      QTest::qWait(30);
    QQuickItem* i = nullptr;
    QPointF at;
    for (int n = 0; n < 100; ++n) {
      i = item(key);
      if (i && i->isEnabled()) {
        const QPointF now = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        if (now == at)
          break;
        at = now;
      }
      QTest::qWait(30);
    }
    if (!i || !i->isEnabled())
      return false;
    QTest::mouseClick(&view_, Qt::LeftButton, {}, at.toPoint());
    return true;
  }

private:
  QQuickView view_;
};

}  // namespace

class TestStockView : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    QCoro::waitFor(i18n::setLang(QStringLiteral("en")));
  }
  void init() { test_support::failOnQmlWarnings(); }

  void jobsDoneAndTiles() {
    StockRig rig;
    Screen s;
    QVERIFY(s.ready());
    QTRY_COMPARE(s.text(QStringLiteral("jobs-count")), QStringLiteral("7"));
    QVERIFY(!s.item(QStringLiteral("jobs-progress")));
    QVERIFY(!s.item(QStringLiteral("jobs-empty")));
    QVERIFY(s.item(QStringLiteral("stock-receive")));
    QVERIFY(s.item(QStringLiteral("stock-count")));
    QCOMPARE(rig.requests(QStringLiteral("/tasks")).size(), 1);

    QVERIFY(s.click(QStringLiteral("job-41")));
    QTRY_COMPARE(SnackBar::instance().text(), QStringLiteral("Moved to the shelf: 12"));
    QTRY_COMPARE(s.text(QStringLiteral("jobs-count")), QStringLiteral("6"));
    QVERIFY(!s.item(QStringLiteral("job-41")));

    // The expiry screen over the tab; back reloads the jobs.
    QVERIFY(s.click(QStringLiteral("stock-expiry")));
    QTRY_VERIFY(s.item(QStringLiteral("expiry-screen")));
    QTRY_VERIFY(s.item(QStringLiteral("lot-3")));
    QCOMPARE(s.text(QStringLiteral("lot-days-0")), QStringLiteral("expired"));
    QVERIFY(s.click(QStringLiteral("segment-90")));
    QTRY_VERIFY(s.item(QStringLiteral("lot-5")));
    QVERIFY(s.click(QStringLiteral("page-back")));
    QTRY_VERIFY(!s.item(QStringLiteral("expiry-screen")));
    QTRY_COMPARE(rig.requests(QStringLiteral("/tasks")).size(), 2);

    // A failed reload shows its error above the jobs it keeps.
    rig.backend.setRefuseConnections(true);
    QVERIFY(s.click(QStringLiteral("stock-receive")));
    QTRY_VERIFY(s.item(QStringLiteral("receive-screen")));
    QVERIFY(s.item(QStringLiteral("recv-empty")));
    QVERIFY(s.click(QStringLiteral("page-back")));
    QTRY_COMPARE(s.text(QStringLiteral("jobs-error")), QStringLiteral("Could not reach TALVEX — check your internet connection."));
    QVERIFY(s.item(QStringLiteral("job-42")));
    QCOMPARE(s.text(QStringLiteral("jobs-count")), QStringLiteral("6"));
  }
};

QTEST_MAIN(TestStockView)
#include "test_stock_view.moc"
