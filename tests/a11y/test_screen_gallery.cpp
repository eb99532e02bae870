// Every screen of the app as a user meets it: the app started as the program starts
// it, against the HTTPS test backend and its demo data, under a real X server, driven
// by clicks and keys. Each screen and main state is kept as a picture under
// build/artefacts/screens/ (numbered in the order of the tour), and on each one every
// text shown must be read out by the accessible tree and none may be upper-cased by
// a style; on the sheets and the totals bar no text may be cut, at 1280 x 720 and in
// a small window.
#include "../root/start_app.h"
#include "business_app.h"
#include "link/places/zuli_places.h"
#include "support/fake_platform.h"
#include "support/test_support.h"
#include "support/text_audit.h"
#include "support/view_rig.h"
#include "test_backend.h"

#include <QAccessible>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

#include <algorithm>

using test_support::ViewRig;

namespace {

// Sold on the tour: Nandini Toned Milk 500ml, MTR Rava Idli Mix 500g, Tata Tea Gold 500g.
const QStringList kCodes{QStringLiteral("8906020470020"), QStringLiteral("8901042952352"),
                         QStringLiteral("8901058851427")};
const QStringList kIds{QStringLiteral("501"), QStringLiteral("503"), QStringLiteral("505")};

}  // namespace

class TestScreenGallery : public QObject {
  Q_OBJECT

  std::unique_ptr<TestBackend> backend_;
  std::unique_ptr<FakePlatform> device_;
  std::unique_ptr<ViewRig> view_;
  BusinessApp* app_ = nullptr;
  QString dir_;
  int shots_ = 0;
  QStringList problems_;

  ViewRig& v() { return *view_; }

  // The first shown item whose key matches.
  QQuickItem* matching(QQuickItem* root, const QRegularExpression& key) {
    for (QQuickItem* child : root->childItems()) {
      if (!child->isVisible() || child->opacity() <= 0)
        continue;
      if (key.match(child->objectName()).hasMatch())
        return child;
      if (QQuickItem* found = matching(child, key))
        return found;
    }
    return nullptr;
  }
  // The key of the first shown item whose key matches; waits for one.
  QString first(const QString& pattern) {
    const QRegularExpression key(pattern);
    QQuickItem* found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = matching(v().view().contentItem(), key)) != nullptr; }, 30000))
      return QString();
    return found->objectName();
  }

  bool stackStill() {
    QObject* stack = v().object(QStringLiteral("nav-stack"));
    return stack && !stack->property("busy").toBool();
  }

  // The window once it has stopped changing: two pictures in a row agree with a new
  // frame drawn between them, or no new frame comes at all.
  QImage still() {
    QImage last = v().view().grabWindow();
    for (int i = 0; i < 40; ++i) {
      QSignalSpy frame(&v().view(), &QQuickWindow::frameSwapped);
      if (!frame.wait(1000))
        break;  // nothing more was drawn
      const QImage now = v().view().grabWindow();
      if (now == last)
        break;
      last = now;
    }
    return last;
  }

  // Keeps the picture and checks the texts shown.
  bool shot(const QString& name) {
    if (!QTest::qWaitFor([&] { return stackStill(); }, 30000))
      return false;
    const QImage picture = still();
    const QString file = QDir(dir_).filePath(QStringLiteral("%1-%2.png").arg(++shots_, 2, 10, QLatin1Char('0')).arg(name));
    if (picture.isNull() || !picture.save(file))
      return false;
    qInfo("screen: %s", qPrintable(file));
    for (const QString& t : test_support::unreadTexts(&v().view()))
      problems_ << QStringLiteral("%1: not read out: %2").arg(name, t);
    for (const QString& t : test_support::upperCasedTexts(&v().view()))
      problems_ << QStringLiteral("%1: upper-cased: %2").arg(name, t);
    return true;
  }

  // No text cut on the open sheets and dialogs (the overlay) and the totals bar.
  void nothingCut(const QString& name) {
    QList<QQuickItem*> parts;
    for (QQuickItem* child : v().view().contentItem()->childItems())
      if (child->inherits("QQuickOverlay"))
        parts << child;
    if (QQuickItem* bar = v().item(QStringLiteral("till-total-bar")))
      parts << bar;
    QVERIFY(!parts.isEmpty());
    for (QQuickItem* part : parts)
      for (const QString& t : test_support::cutTexts(part))
        problems_ << QStringLiteral("%1: cut: %2").arg(name, t);
  }

  // Scrolls every list around the item so that the item is in the middle of its view.
  void reveal(const QString& key) {
    QQuickItem* item = v().item(key);
    if (!item)
      return;
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
      if (!at->inherits("QQuickFlickable"))
        continue;
      QQuickItem* content = at->property("contentItem").value<QQuickItem*>();
      const double y = item->mapToItem(content, QPointF(0, item->height() / 2)).y() - at->height() / 2;
      const double most = std::max(0.0, at->property("contentHeight").toDouble() - at->height());
      at->setProperty("contentY", std::clamp(y, 0.0, most));
    }
  }
  bool click(const QString& key) {
    if (!QTest::qWaitFor([&] { return v().item(key) != nullptr; }, 30000))
      return false;
    reveal(key);
    return v().click(key);
  }
  bool shown(const QString& key) {
    return QTest::qWaitFor([&] { return v().item(key) != nullptr; }, 30000);
  }
  bool gone(const QString& key) {
    return QTest::qWaitFor([&] { return v().item(key) == nullptr; }, 30000);
  }
  bool open(const QString& key, const QString& screen) { return click(key) && shown(screen); }
  bool back(const QString& screen) {
    v().pop();
    return gone(screen) && QTest::qWaitFor([&] { return stackStill(); }, 30000);
  }
  // A tap above the open sheet closes it.
  void closeSheet() { QTest::mouseClick(&v().view(), Qt::LeftButton, {}, QPoint(v().view().width() / 2, 8)); }
  bool ringUp() {
    for (int i = 0; i < kCodes.size(); ++i)
      if (!v().type(QStringLiteral("till-search"), kCodes[i], true) || !shown(QStringLiteral("qty-") + kIds[i]))
        return false;
    return true;
  }

private Q_SLOTS:
  void initTestCase() {
    // As with a screen reader attached: the accessibility bridge is on from the start.
    QAccessible::setActive(true);
    test_support::registerQml();
    dir_ = QDir(test_support::buildDir()).filePath(QStringLiteral("artefacts/screens"));
    QVERIFY(QDir().mkpath(dir_));
    for (const QString& old : QDir(dir_).entryList({QStringLiteral("[0-9][0-9]-*.png"), QStringLiteral("failed-at.png")}))
      QFile::remove(QDir(dir_).filePath(old));
  }

  // A QML warning on any screen fails the tour (the device's missing Bluetooth does not).
  void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("^(qrc|file):.*\\.qml"))); }

  void everyScreen() {
    backend_ = std::make_unique<TestBackend>();
    // Pictures the screens load themselves (the placements') come from the test
    // backend too: its certificate is trusted as a public server's would be.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(backend_->caCertificates());
    QSslConfiguration::setDefaultConfiguration(tls);
    device_ = std::make_unique<FakePlatform>();
    // The owner's store shows the team's check-ins of the demo store.
    QJsonObject& dashboard = backend_->data(QStringLiteral("dashboard"));
    QJsonObject checkins = dashboard.value(QStringLiteral("checkins")).toObject();
    checkins.insert(QStringLiteral("mg-road"), checkins.value(QStringLiteral("s12")));
    dashboard.insert(QStringLiteral("checkins"), checkins);
    // The owner is also paid as staff: Ravi's payslips and leave are hers on this tour.
    QJsonObject& staff = backend_->data(QStringLiteral("staff"));
    QJsonObject employees = staff.value(QStringLiteral("employees")).toObject();
    QJsonObject meena = employees.value(QStringLiteral("meena")).toObject();
    const QJsonObject ravi = employees.value(QStringLiteral("ravi")).toObject();
    for (const char* part : {"payslips", "leaves"})
      meena.insert(QLatin1String(part), ravi.value(QLatin1String(part)));
    employees.insert(QStringLiteral("meena"), meena);
    staff.insert(QStringLiteral("employees"), employees);
    QJsonObject& payslips = backend_->data(QStringLiteral("payslip"));
    QJsonObject slips = payslips.value(QStringLiteral("payslips")).toObject();
    for (auto it = slips.begin(); it != slips.end(); ++it) {
      QJsonObject slip = it.value().toObject();
      if (slip.value(QStringLiteral("user")) == QStringLiteral("ravi")) {
        slip.insert(QStringLiteral("user"), QStringLiteral("meena"));
        it.value() = slip;
      }
    }
    payslips.insert(QStringLiteral("payslips"), slips);
    view_ = std::make_unique<ViewRig>(QSize(1280, 720));
    app_ = startApp(device_->platform(), backend_->baseUrl(), test_support::sourceDir(), &v().view(),
                    backend_->caCertificates());
    QVERIFY(app_);
    QVERIFY(v().ready());

    // Sign-in, and the second step of an owner whose sign-in asks for a code.
    QTRY_VERIFY(v().item(QStringLiteral("login-user")));
    QVERIFY(shot(QStringLiteral("sign-in")));
    QVERIFY(v().type(QStringLiteral("login-user"), QStringLiteral("meena")));
    QVERIFY(v().type(QStringLiteral("login-pass"), QStringLiteral("meena@123")));
    QVERIFY(click(QStringLiteral("login-go")));
    QTRY_VERIFY(v().item(QStringLiteral("login-code")));
    QVERIFY(shot(QStringLiteral("sign-in-code")));
    QVERIFY(v().type(QStringLiteral("login-code"), QStringLiteral("246810")));
    QVERIFY(click(QStringLiteral("login-go")));
    QTRY_VERIFY(v().item(QStringLiteral("home-shell")));

    // Today, the team and the messages waiting for approval.
    QTRY_VERIFY(v().item(QStringLiteral("today-total")));
    QTRY_VERIFY(!v().item(QStringLiteral("today-progress")));
    QVERIFY(shot(QStringLiteral("today")));
    QVERIFY(open(QStringLiteral("today-team-open"), QStringLiteral("team-screen")));
    QVERIFY(!first(QStringLiteral("^team-person-\\d+$")).isEmpty());
    QVERIFY(shot(QStringLiteral("team")));
    QVERIFY(back(QStringLiteral("team-screen")));

    QVERIFY(open(QStringLiteral("nav-insights"), QStringLiteral("insights-screen")));
    QVERIFY(!first(QStringLiteral("^ins-f-")).isEmpty());
    QVERIFY(shot(QStringLiteral("insights")));

    // The till: empty, with lines, the pay sheet in each mode, the sale complete.
    QVERIFY(open(QStringLiteral("nav-till"), QStringLiteral("till-screen")));
    QTRY_VERIFY(v().item(QStringLiteral("till-empty")));
    QVERIFY(shot(QStringLiteral("till-empty")));
    QVERIFY(ringUp());
    QVERIFY(shot(QStringLiteral("till-lines")));
    nothingCut(QStringLiteral("till-lines"));
    QVERIFY(click(QStringLiteral("line-501")));
    QVERIFY(shown(QStringLiteral("line-done")));
    QVERIFY(shot(QStringLiteral("line-sheet")));
    nothingCut(QStringLiteral("line-sheet"));
    QVERIFY(click(QStringLiteral("line-done")));
    QVERIFY(gone(QStringLiteral("line-done")));
    QVERIFY(click(QStringLiteral("till-pay")));
    QVERIFY(shown(QStringLiteral("pay-confirm")));
    QVERIFY(v().type(QStringLiteral("pay-received"), QStringLiteral("600")));
    QTRY_VERIFY(v().item(QStringLiteral("pay-change")));
    QVERIFY(shot(QStringLiteral("pay-cash")));
    nothingCut(QStringLiteral("pay-cash"));
    QVERIFY(click(QStringLiteral("pay-upi")));
    QTRY_VERIFY(v().item(QStringLiteral("upi-qr")));
    QVERIFY(shot(QStringLiteral("pay-upi")));
    nothingCut(QStringLiteral("pay-upi"));
    QVERIFY(click(QStringLiteral("pay-split")));
    QTRY_VERIFY(v().item(QStringLiteral("split-cash")));
    QVERIFY(shot(QStringLiteral("pay-split")));
    nothingCut(QStringLiteral("pay-split"));
    QVERIFY(click(QStringLiteral("pay-customer-choose")));
    QVERIFY(shown(QStringLiteral("customer-cancel")));
    QVERIFY(shot(QStringLiteral("customer-pick")));
    nothingCut(QStringLiteral("customer-pick"));
    QVERIFY(click(QStringLiteral("customer-cancel")));
    QVERIFY(gone(QStringLiteral("customer-cancel")));
    // A tap may still meet the closing dialog: tap cash until the sheet is in cash.
    QVERIFY(QTest::qWaitFor(
        [&] {
          if (v().item(QStringLiteral("pay-received")))
            return true;
          click(QStringLiteral("pay-cash"));
          return false;
        },
        30000));
    QVERIFY(v().type(QStringLiteral("pay-received"), QStringLiteral("600")));
    QVERIFY(click(QStringLiteral("pay-confirm")));
    QVERIFY(shown(QStringLiteral("done-next")));
    QTRY_VERIFY(v().text(QStringLiteral("done-title")).startsWith(QStringLiteral("Bill No.")));
    QVERIFY(shot(QStringLiteral("sale-complete")));
    QVERIFY(click(QStringLiteral("done-next")));
    QVERIFY(gone(QStringLiteral("bill-done")));

    // A sale while the backend cannot be reached is kept on the phone.
    backend_->setRefuseConnections(true);
    QVERIFY(ringUp());
    QVERIFY(click(QStringLiteral("till-pay")));
    QVERIFY(shown(QStringLiteral("pay-confirm")));
    QVERIFY(click(QStringLiteral("pay-confirm")));
    QTRY_COMPARE(v().text(QStringLiteral("done-title")), QStringLiteral("Saved on this phone"));
    QVERIFY(shot(QStringLiteral("sale-complete-offline")));
    QVERIFY(click(QStringLiteral("done-next")));
    QVERIFY(gone(QStringLiteral("bill-done")));
    backend_->setRefuseConnections(false);

    // Bills, one bill, the returns waiting for approval.
    QVERIFY(open(QStringLiteral("nav-bills"), QStringLiteral("bills-screen")));
    const QString bill = first(QStringLiteral("^bill-\\d+$"));
    QVERIFY(!bill.isEmpty());
    QVERIFY(shot(QStringLiteral("bills")));
    QVERIFY(open(bill, QStringLiteral("bill-view")));
    QTRY_VERIFY(!v().item(QStringLiteral("bill-progress")));
    QVERIFY(shot(QStringLiteral("bill-view")));
    QVERIFY(back(QStringLiteral("bill-view")));
    QVERIFY(open(QStringLiteral("bills-returns"), QStringLiteral("returns-screen")));
    QTRY_VERIFY(!v().item(QStringLiteral("returns-progress")));
    QVERIFY(shot(QStringLiteral("returns")));
    QVERIFY(back(QStringLiteral("returns-screen")));

    // Stock: the tab, goods received, the counts and one count, expiry.
    QVERIFY(open(QStringLiteral("nav-stock"), QStringLiteral("stock-screen")));
    QTRY_VERIFY(!v().item(QStringLiteral("jobs-progress")));
    QVERIFY(shot(QStringLiteral("stock")));
    QVERIFY(open(QStringLiteral("stock-receive"), QStringLiteral("receive-screen")));
    QVERIFY(shot(QStringLiteral("stock-receive")));
    QVERIFY(back(QStringLiteral("receive-screen")));
    QVERIFY(open(QStringLiteral("stock-count"), QStringLiteral("counts-screen")));
    const QString count = first(QStringLiteral("^count-row-\\d+$"));
    QVERIFY(!count.isEmpty());
    QVERIFY(shot(QStringLiteral("stock-counts")));
    QVERIFY(open(count, QStringLiteral("count-screen")));
    QTRY_VERIFY(!v().item(QStringLiteral("count-loading")));
    QVERIFY(shot(QStringLiteral("stock-count")));
    QVERIFY(back(QStringLiteral("count-screen")));
    QVERIFY(back(QStringLiteral("counts-screen")));
    QVERIFY(open(QStringLiteral("stock-expiry"), QStringLiteral("expiry-screen")));
    QTRY_VERIFY(!v().item(QStringLiteral("expiry-progress")));
    QVERIFY(shot(QStringLiteral("stock-expiry")));
    QVERIFY(back(QStringLiteral("expiry-screen")));

    // Me, the worklist and a task, leave, a payslip, the held messages, the printer.
    QVERIFY(open(QStringLiteral("nav-me"), QStringLiteral("me-screen")));
    QTRY_VERIFY(v().item(QStringLiteral("me-name")));
    QVERIFY(shot(QStringLiteral("me")));
    QVERIFY(open(QStringLiteral("me-worklist"), QStringLiteral("worklist-screen")));
    const QString task = first(QStringLiteral("^wl-\\d+$"));
    QVERIFY(!task.isEmpty());
    QVERIFY(shot(QStringLiteral("worklist")));
    QVERIFY(open(task, QStringLiteral("task-screen")));
    QTRY_VERIFY(!v().item(QStringLiteral("task-progress")));
    QVERIFY(shot(QStringLiteral("task")));
    QVERIFY(back(QStringLiteral("task-screen")));
    QVERIFY(back(QStringLiteral("worklist-screen")));
    QVERIFY(click(QStringLiteral("me-leave")));
    QVERIFY(shown(QStringLiteral("leave-send")));
    QVERIFY(shot(QStringLiteral("leave")));
    nothingCut(QStringLiteral("leave"));
    closeSheet();
    QVERIFY(gone(QStringLiteral("leave-send")));
    const QString payslip = first(QStringLiteral("^payslip-\\d+$"));
    QVERIFY(!payslip.isEmpty());
    QVERIFY(open(payslip, QStringLiteral("payslip-screen")));
    QTRY_VERIFY(v().item(QStringLiteral("payslip-name")));
    QVERIFY(shot(QStringLiteral("payslip")));
    QVERIFY(back(QStringLiteral("payslip-screen")));
    QVERIFY(open(QStringLiteral("me-held"), QStringLiteral("held-screen")));
    QVERIFY(!first(QStringLiteral("^held-card-\\d+$")).isEmpty());
    QVERIFY(shot(QStringLiteral("held")));
    QVERIFY(back(QStringLiteral("held-screen")));
    QVERIFY(open(QStringLiteral("me-printer"), QStringLiteral("receipt-printer")));
    QVERIFY(shot(QStringLiteral("printer")));
    QVERIFY(back(QStringLiteral("receipt-printer")));

    // The suite: its apps page and the help page.
    QVERIFY(open(QStringLiteral("zuli-apps-open"), QStringLiteral("zuli-apps-page")));
    QTRY_VERIFY(!v().item(QStringLiteral("zuli-apps-loading")));
    QVERIFY(shot(QStringLiteral("apps")));
    QVERIFY(back(QStringLiteral("zuli-apps-page")));
    QVERIFY(open(QStringLiteral("zuli-help-button"), QStringLiteral("zuli-help-page")));
    QTRY_VERIFY(v().item(QStringLiteral("zuli-help-list")));
    QVERIFY(shot(QStringLiteral("help")));
    QVERIFY(back(QStringLiteral("zuli-help-page")));

    // The till's sheets in the smallest window: scrolled where they must be, never cut.
    v().view().resize(640, 480);
    QTRY_COMPARE(v().view().contentItem()->width(), 640.0);
    QVERIFY(open(QStringLiteral("nav-till"), QStringLiteral("till-screen")));
    QVERIFY(ringUp());
    QVERIFY(click(QStringLiteral("till-pay")));
    QVERIFY(shown(QStringLiteral("pay-confirm")));
    QVERIFY(click(QStringLiteral("pay-upi")));
    QTRY_VERIFY(v().item(QStringLiteral("upi-qr")));
    QVERIFY(shot(QStringLiteral("pay-upi-small-window")));
    nothingCut(QStringLiteral("pay-upi-small-window"));
    closeSheet();
    QVERIFY(gone(QStringLiteral("pay-confirm")));
    v().view().resize(1280, 720);
    QTRY_COMPARE(v().view().contentItem()->width(), 1280.0);

    // The placements the suite sends: the strips around the screen and the popup over it.
    QJsonObject& places = backend_->data(QStringLiteral("places"));
    QJsonObject lists = places.value(QStringLiteral("lists")).toObject();
    lists.insert(QStringLiteral("en"), places.value(QStringLiteral("every_block")));
    places.insert(QStringLiteral("lists"), lists);
    QVERIFY(ZuliPlaces::instance());
    QCoro::waitFor(ZuliPlaces::instance()->refresh(QStringLiteral("en")));
    QTRY_VERIFY(v().item(QStringLiteral("zuli-places-top")));
    QVERIFY(shot(QStringLiteral("placements")));

    for (const QString& p : problems_)
      qWarning("%s", qPrintable(p));
    QVERIFY2(problems_.isEmpty(), qPrintable(QStringLiteral("%1 problems on the screens").arg(problems_.size())));
  }

  // The screen a failed step stopped at, beside the pictures.
  void cleanup() {
    if (QTest::currentTestFailed() && view_)
      v().view().grabWindow().save(QDir(dir_).filePath(QStringLiteral("failed-at.png")));
  }

  void cleanupTestCase() {
    if (backend_)
      backend_->setRefuseConnections(true);
  }
};

QTEST_MAIN(TestScreenGallery)
#include "test_screen_gallery.moc"
