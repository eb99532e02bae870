// The leave rows and the leave sheet offscreen against the HTTPS test backend:
// "Cancel" only on waiting leave, and a request sent from the sheet.
#include "../me/me_rig.h"

#include "i18n/i18n.h"
#include "support/test_support.h"

#include <QQuickItem>
#include <QQuickView>

namespace {

// Depth-first search by objectName that skips a hidden item with everything below it. A null
// result thus means "not on show", which the tests rely on when they check that a button or the
// sheet is gone.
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

class TestLeaveView : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    // Static because the application keeps only a pointer to the translator, which must outlive
    // this function.
    static i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QCoro::waitFor(i18n::initI18n(nullptr, test_support::sourceDir() + QStringLiteral("/assets/i18n.json")));
  }

  void rowsAndSheet() {
    test_support::failOnQmlWarnings();
    MeRig rig;
    QVERIFY(rig.signIn("ravi"));
    QQuickView view;
    view.setSource(QUrl::fromLocalFile(test_support::sourceDir() + QStringLiteral("/tests/leave/LeaveHost.qml")));
    QCOMPARE(view.status(), QQuickView::Ready);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto item = [&](const char* key) { return shown(view.contentItem(), QLatin1String(key)); };
    // Clicks the item's centre, mapped to scene coordinates because the event goes to the window.
    // The item must not be null, so each click follows a check that it is shown.
    auto click = [&](QQuickItem* i) {
      QTest::mouseClick(&view, Qt::LeftButton, {}, i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    };

    QTRY_VERIFY(item("leave-31"));
    QVERIFY(item("leave-cancel-31"));
    QVERIFY(item("leave-24"));
    QVERIFY(!item("leave-cancel-24"));

    click(item("me-leave"));
    QTRY_VERIFY(item("leave-send"));
    QVERIFY(item("leave-type"));
    QTest::qWait(250);  // the sheet slides in
    click(item("leave-send"));
    // The request leaves asynchronously after the click, hence the wait; the type was never
    // touched, so "casual" is the sheet's preselected value.
    QTRY_COMPARE(rig.backend.requests("/api/v1/store/staff/leave").size(), 1);
    QCOMPARE(rig.bodies("/api/v1/store/staff/leave").first().value("type").toString(), QStringLiteral("casual"));
    QTRY_VERIFY(!item("leave-send"));
  }
};

QTEST_MAIN(TestLeaveView)
#include "test_leave_view.moc"
