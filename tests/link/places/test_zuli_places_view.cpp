// The placements host offscreen: strips, one popup at a time, every block type,
// closing, links, and the countdown's redraws.
#include "link/places/zuli_places.h"
#include "platform/url_opener.h"
#include "support/fake_platform.h"
#include "support/test_support.h"
#include "support/view_rig.h"

#include "link/places/fake_get.h"

#include <QAccessible>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Any item of that key, shown or not.
QQuickItem* anyItem(QQuickItem* root, const QString& name) {
  // A match ends the search, so of two items with one name the first in tree order wins.
  // Visibility is not looked at: null means no such item exists below `root`.
  if (!root)
    return nullptr;
  if (root->objectName() == name)
    return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = anyItem(child, name))
      return found;
  return nullptr;
}

// Every visible item below `root` whose text is `text`.
QQuickItem* findText(QQuickItem* root, const QString& text) {
  // A hidden item ends its whole branch, so text under a hidden parent is never found. The first
  // match in tree order is returned.
  if (!root || !root->isVisible())
    return nullptr;
  // The class check leaves out controls that have a `text` property of their own; a button's words
  // match only through the Text item inside it.
  if (root->property("text").toString() == text && root->inherits("QQuickText"))
    return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = findText(child, text))
      return found;
  return nullptr;
}

// Goes through the tree depth first, parent before children, so the tests can pick a button by its
// index. Hidden branches add nothing.
QList<QQuickItem*> buttonsIn(QQuickItem* root) {
  QList<QQuickItem*> out;
  if (!root || !root->isVisible())
    return out;
  // Close buttons are left out so that sizes and indexes count only the buttons a block itself
  // brings.
  if (root->inherits("QQuickAbstractButton") && !root->objectName().startsWith(QLatin1String("zuli-place-close-")))
    out.append(root);
  for (QQuickItem* child : root->childItems())
    out += buttonsIn(child);
  return out;
}

void click(QQuickItem* item) {
  // The press goes to the window at the item's centre, not to the item. An item lying on top
  // therefore gets it, and a disabled button does not react.
  QTest::mouseClick(item->window(), Qt::LeftButton, {},
                    item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Takes the place of the system's link opener: it keeps the address and reports success, so no
// browser starts and the tests can compare order and number.
class RecordingOpener final : public UrlOpener {
public:
  QCoro::Task<bool> openExternal(QUrl url) override {
    opened.append(url.toString());
    co_return true;
  }
  QStringList opened;
};

// 1 day, 2 hours and 5 minutes before 18:00 India time on 18-12-2026.
const QDateTime kNow = QDateTime(QDate(2026, 12, 18), QTime(12, 30), Qt::UTC).addSecs(-(26 * 3600 + 5 * 60));

// Every block type, two popups and one placement at the side.
QByteArray everyBlock() {
  // A file that cannot be opened gives an empty array instead of a failure here; the caller's
  // checks have to notice it.
  QFile file(test_support::sourceDir() + QStringLiteral("/tests/link/places/every_block.json"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Each test calls show() once with its placements, and cleanup() takes the view and the places
// object down again. Destruction runs in reverse order of declaration, so rig_ goes before
// places_, and places_ before the fakes it was built from.
class TestZuliPlacesView : public QObject {
  Q_OBJECT

  FakePlatform device_;
  FakeGet net_;
  std::unique_ptr<ZuliPlaces> places_;
  RecordingOpener opener_;
  std::unique_ptr<test_support::ViewRig> rig_;
  // window_ and screen_ are borrowed from rig_; show() sets them, and they are valid only as long
  // as that rig lives.
  QQuickWindow* window_ = nullptr;
  QQuickItem* screen_ = nullptr;

  void show(const QByteArray& items) {
    // The placements reach the object through this stored value, so it has to be written before
    // ZuliPlaces is built.
    device_.prefs.values.insert(QStringLiteral("zuli.places.en"), QString::fromUtf8(items));
    places_ = std::make_unique<ZuliPlaces>(&device_.prefs, &device_.clock, net_.get());
    ZuliPlaces::install(places_.get());
    // Loaded after install(), so the QML finds the places object from its first binding on. The
    // height of 900 is the number the strip tests calculate with.
    rig_ = std::make_unique<test_support::ViewRig>(QStringLiteral("tests/link/places/PlacesHost.qml"), QSize(800, 900));
    QVERIFY(rig_->ready());
    window_ = &rig_->view();
    screen_ = rig_->item(QStringLiteral("screen"));
    QVERIFY(screen_);
  }
  QQuickItem* find(const QString& key) { return rig_->item(key); }
  // A missing property would also read as 0, so a test that expects 0 should also show that a
  // click can be counted.
  int screenClicks() { return rig_->root()->property("screenClicks").toInt(); }

private Q_SLOTS:
  void initTestCase() { test_support::registerQml(); }
  void init() {
    test_support::failOnQmlWarnings();
    // Closing a placement writes a "zuli.places.closed." entry; left over, it could affect the
    // next test.
    device_.prefs.values.clear();
    // The countdown test moves this clock, so it is set back for each test.
    device_.clock.current = kNow;
    url_opener::setCurrent(&opener_);
    opener_.opened.clear();
  }
  void cleanup() {
    // The view goes first because its items use the places object; the installed pointer is
    // cleared next, so it never points at a destroyed object.
    rig_.reset();
    window_ = nullptr;
    ZuliPlaces::install(nullptr);
    places_.reset();
    url_opener::setCurrent(nullptr);
  }

  void noPlacementsLeaveTheScreenAlone() {
    show("[]");
    QVERIFY(!find("zuli-places-top"));
    QVERIFY(!find("zuli-places-bottom"));
    QVERIFY(!find("zuli-places-popup"));
    QCOMPARE(screen_->mapToScene({0, 0}), QPointF(0, 0));
    QCOMPARE(screen_->height(), 900.0);
    // Counting this click shows that nothing invisible lies over the screen when there are no
    // placements.
    click(screen_);
    QCOMPARE(screenClicks(), 1);
  }

  void stripsStandAroundTheScreen() {
    show(R"([{"id":"a","pos":"top","title":"Top"},{"id":"b","pos":"bottom","title":"Bottom"}])");
    QQuickItem* top = find("zuli-places-top");
    QQuickItem* bottom = find("zuli-places-bottom");
    QVERIFY(top && bottom);
    QVERIFY(top->height() > 0);
    // The screen gets what the strips leave: with strips of 40 and 50 it would start at y = 40, be
    // 810 high and end where the bottom strip starts, at 850.
    QCOMPARE(screen_->mapToScene({0, 0}).y(), top->height());
    QCOMPARE(screen_->height(), 900.0 - top->height() - bottom->height());
    QCOMPARE(bottom->mapToScene({0, 0}).y(), 900.0 - bottom->height());
    QVERIFY(find("zuli-place-a"));
    QVERIFY(find("zuli-place-b"));
  }

  // A strip takes at most 30 % of the height; the rest scrolls.
  void aTallStripScrolls() {
    QByteArray many = "[";
    for (int i = 0; i < 12; ++i)
      many += QByteArray(i ? "," : "") + "{\"id\":\"n" + QByteArray::number(i) +
              "\",\"pos\":\"top\",\"title\":\"Notice\",\"text\":\"Text\"}";
    many += "]";
    show(many.constData());
    QQuickItem* top = find("zuli-places-top");
    QVERIFY(top);
    // The limit is 270. Twelve notices would fit only at 22.5 or less each, so the strip has to
    // stop at the limit.
    QCOMPARE(top->height(), 900.0 * 0.3);
  }

  void everyBlockTypeShowsItsPieces() {
    show(everyBlock());
    // Text block: heading, body and the label button; the heading is plain text.
    QQuickItem* t1 = find("zuli-place-t1");
    QVERIFY(t1);
    QQuickItem* heading = findText(t1, QStringLiteral("<b>Diwali</b> week"));
    QVERIFY(heading);
    // The `text` property holds the tags in any format; only this check shows that they are drawn
    // as typed and not read as markup.
    QCOMPARE(heading->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(findText(t1, QStringLiteral("Order by Friday")));
    QCOMPARE(heading->property("color").value<QColor>(), QColor(Qt::white));
    // Image block: a picture from outside the web is never loaded; the caption shows.
    QQuickItem* img = find("zuli-place-img");
    QVERIFY(img);
    QVERIFY(!find("zuli-place-image-img"));
    QVERIFY(findText(img, QStringLiteral("Fresh stock")));
    // Cards: heading and one card per item.
    QQuickItem* cards = find("zuli-place-cards");
    QVERIFY(findText(cards, QStringLiteral("Best sellers")));
    // Waits for the first card; the two checks after it look once and rely on the cards being
    // there by then.
    QTRY_VERIFY(findText(cards, QStringLiteral("Rice")));
    QVERIFY(findText(cards, QStringLiteral("5 kg")));
    QVERIFY(findText(cards, QStringLiteral("Oil")));
    // Never shown.
    QVERIFY(!anyItem(window_->contentItem(), QStringLiteral("zuli-place-side")));
    // Countdown.
    QQuickItem* cd = find("zuli-place-countdown-cd");
    QVERIFY(cd);
    QCOMPARE(cd->property("text").toString(), QStringLiteral("1d 2h 5m"));
    // Buttons: only labelled items; one without "url" is disabled.
    QQuickItem* btns = find("zuli-place-btns");
    const auto buttons = buttonsIn(btns);
    // The order matters: buttonsOpenTheirLinks() uses the same three indexes.
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(buttons[0]->property("text").toString(), QStringLiteral("Order"));
    QVERIFY(buttons[0]->isEnabled());
    QCOMPARE(buttons[1]->property("text").toString(), QStringLiteral("Later"));
    QVERIFY(!buttons[1]->isEnabled());
    QCOMPARE(buttons[2]->property("primary").toBool(), false);
    // The first popup only.
    QQuickItem* popup = find("zuli-places-popup");
    QVERIFY(popup);
    QVERIFY(find("zuli-place-q"));
    QVERIFY(findText(popup, QStringLiteral("“Sell more, worry less”")));
    QVERIFY(findText(popup, QStringLiteral("— Asha")));
    QVERIFY(!find("zuli-place-v"));
  }

  void closingShowsTheNextPopup() {
    show(everyBlock());
    QVERIFY(rig_->click(QStringLiteral("zuli-place-close-q")));
    QTRY_VERIFY(!find("zuli-place-q"));
    QTRY_VERIFY(find("zuli-place-v"));
    // A video without "url" cannot be played; its label is the title.
    QQuickItem* video = find("zuli-place-video-v");
    QVERIFY(video);
    QVERIFY(!video->isEnabled());
    QCOMPARE(video->property("text").toString(), QStringLiteral("Billing in 60 seconds"));
    QVERIFY(rig_->click(QStringLiteral("zuli-place-close-v")));
    QTRY_VERIFY(!find("zuli-places-popup"));
    // kNow is 10:25 UTC on the 17th, which is 15:55 in India, so the stored day is the same by
    // either clock.
    QCOMPARE(device_.prefs.values.value("zuli.places.closed.q").toString(), QStringLiteral("2026-12-17"));
    QCOMPARE(device_.prefs.values.value("zuli.places.closed.v").toString(), QStringLiteral("2026-12-17"));
  }

  // The dimmed screen behind a popup takes no clicks; without the popup it does.
  void aPopupHoldsTheScreenBack() {
    show(R"([{"id":"p","pos":"popup","title":"Hello"}])");
    QVERIFY(find("zuli-places-popup"));
    QTest::mouseClick(window_, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(screenClicks(), 0);
    QVERIFY(rig_->click(QStringLiteral("zuli-place-close-p")));
    QTRY_VERIFY(!find("zuli-places-popup"));
    // The same point as before, now counted. This proves that the earlier 0 came from the popup
    // and not from a click that missed the screen.
    QTest::mouseClick(window_, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(screenClicks(), 1);
  }

  void buttonsOpenTheirLinks() {
    show(everyBlock());
    // Both popups must go first, since an open one keeps clicks from the buttons below it.
    QVERIFY(rig_->click(QStringLiteral("zuli-place-close-q")));
    QVERIFY(rig_->click(QStringLiteral("zuli-place-close-v")));
    QTRY_VERIFY(!find("zuli-places-popup"));
    QQuickItem* t1 = find("zuli-place-t1");
    const auto label = buttonsIn(t1);
    QCOMPARE(label.size(), 1);
    click(label.first());
    QTRY_COMPARE(opener_.opened, QStringList{"https://talvex.in/offers"});
    const auto buttons = buttonsIn(find("zuli-place-btns"));
    click(buttons[1]);  // disabled: no link
    click(buttons[2]);  // a script link is refused
    click(buttons[0]);
    // The list keeps everything opened so far, so one new address after three clicks means the
    // other two buttons opened nothing.
    QTRY_COMPARE(opener_.opened, (QStringList{"https://talvex.in/offers", "https://talvex.in/order"}));
  }

  // The countdown redraws every 30 seconds and its timer stops when it is removed.
  void theCountdownRedrawsUntilRemoved() {
    show(R"([{"id":"cd","pos":"bottom","type":"countdown","until":"2026-12-18T18:00","after":"Sale over"}])");
    QQuickItem* cd = find("zuli-place-countdown-cd");
    QVERIFY(cd);
    QCOMPARE(cd->property("text").toString(), QStringLiteral("1d 2h 5m"));
    // Other timers may be running too, so only the difference from this count is checked at the
    // end.
    const int timers = device_.clock.activeTimers();
    QVERIFY(timers >= 1);
    // 1 d 2 h 4 min 30 s are left; the seconds are dropped, not rounded up.
    device_.clock.advance(30000);
    QCOMPARE(cd->property("text").toString(), QStringLiteral("1d 2h 4m"));
    // 93,900,000 ms, the full time from kNow. With the 30 s already gone, the clock ends 30 s past
    // the end time.
    device_.clock.advance((26 * 3600 + 5 * 60) * 1000);
    QCOMPARE(cd->property("text").toString(), QStringLiteral("Sale over"));
    QVERIFY(rig_->click(QStringLiteral("zuli-place-close-cd")));
    QTRY_VERIFY(!find("zuli-places-bottom"));
    // Exactly one fewer: the countdown's timer is gone and the others still run.
    QTRY_COMPARE(device_.clock.activeTimers(), timers - 1);
  }

  void theCloseButtonIsNamedForScreenReaders() {
    show(R"([{"id":"a","pos":"top","title":"Top"}])");
    QQuickItem* close = find("zuli-place-close-a");
    QVERIFY(close);
    // Asks the interface a screen reader would use, so the name and role are checked as they are
    // exposed, not as the QML sets them.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(close);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Close"));
    QCOMPARE(a->role(), QAccessible::Button);
  }
};

// A GUI application object is needed before any window can be made. The moc include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestZuliPlacesView)
#include "test_zuli_places_view.moc"
