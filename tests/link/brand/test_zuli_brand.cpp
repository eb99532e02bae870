// The store's design and the name plate: the look for a design, loading and
// refreshing the design, and the plate drawn offscreen.
#include "link/brand/zuli_brand.h"
#include "link/brand/zuli_name_plate.h"
#include "screens/shell/plate_state.h"
#include "support/fake_platform.h"
#include "support/test_support.h"
#include "support/view_rig.h"

#include "link/places/fake_get.h"

#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// Gives an optional so the result fits look()'s first argument, but it is never empty: text that
// does not parse gives an empty object, because a null QJsonDocument has one. The "no design at
// all" case has to be written as a bare std::optional.
std::optional<QJsonObject> design(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Both sides of a comparison go through this. QJsonObject holds its keys sorted, so key order and
// spacing in the source text cannot make two equal designs differ.
QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

const char* kGood = R"({"ok":true,"plate":{"bg1":"\u0023112233"}})";

}  // namespace

// Each store test builds its own FakePlatform and FakeGet before the ZuliBrand that is given
// pointers to them, so they outlive it. Tests of objects that are not handed a brand, such as
// PlateState, make theirs current with install() and must take it off again with install(nullptr),
// because it is a local of the test.
class TestZuliBrand : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { test_support::registerQml(); }
  // QtTest calls this before every test function and every data row, while initTestCase() runs
  // once for the whole program.
  void init() { test_support::failOnQmlWarnings(); }

  void withoutAPlateThePlainName() {
    using zuli_name_plate::look;
    const QString shop = QStringLiteral("Asha Kirana Store");
    // Four ways to have no plate: no design, a design without the key, one switched off by "on":
    // false although its plate is complete, and a plate that is not an object.
    for (const auto& d : {std::optional<QJsonObject>(), design(R"({"ok":true})"),
                          design(R"({"ok":true,"on":false,"plate":{"bg1":"\u002300ff00"}})"),
                          design(R"({"ok":true,"plate":"red"})")}) {
      const auto l = look(d, 0.8, shop);
      QVERIFY(l.plain);
      QCOMPARE(l.name, shop);
      // The plain name has its own base size, 18 × 0.8 = 14.4 here, against 20 × 0.8 = 16 for the
      // plate's default.
      QCOMPARE(l.fontSize, 18 * 0.8);
      QCOMPARE(l.weight, 800);
    }
    // The design's own text replaces the name, with or without a plate.
    QCOMPARE(look(design(R"({"ok":true,"text":"ASHA"})"), 0.8, shop).name, QStringLiteral("ASHA"));
    // An empty plate object still counts as a plate, so this covers the text on that path as well.
    QCOMPARE(look(design(R"({"ok":true,"text":"ASHA","plate":{}})"), 0.8, shop).name, QStringLiteral("ASHA"));
    // An empty design text falls back; with an empty own text nothing is drawn.
    QCOMPARE(look(design(R"({"ok":true,"text":""})"), 0.8, shop).name, shop);
    QCOMPARE(look(design(R"({"ok":true,"text":""})"), 0.8, QString()).name, QString());
    // A number is not turned into the text "5"; it counts as no text, and the shop's name is used.
    QCOMPARE(look(design(R"({"ok":true,"text":5})"), 0.8, shop).name, shop);
  }

  // The app bar's plate with every default, at scale 0.8.
  void plateDefaults() {
    // The empty plate object is what makes this a plate: every key is missing, so every value
    // below is a default, and the lengths are multiplied by the scale.
    const auto l = zuli_name_plate::look(design(R"({"ok":true,"plate":{}})"), 0.8, QStringLiteral("Shop"));
    QVERIFY(!l.plain);
    // 1.25 × 16 × 0.8 = 16. The casts bring each length to the type of its float literal; the
    // products behind them, such as 12 × 0.8, have no exact binary value.
    QCOMPARE(float(l.fontSize), 16.0f);
    QCOMPARE(l.weight, 900);
    QCOMPARE(float(l.padLeft), 9.6f);
    QCOMPARE(float(l.padTop), 3.2f);
    QCOMPARE(float(l.padRight), 9.6f);
    // The bottom padding is larger than the top: 9 × 0.8 = 7.2 against 4 × 0.8 = 3.2.
    QCOMPARE(float(l.padBottom), 7.2f);
    QCOMPARE(float(l.radius), 5.6f);
    QCOMPARE(float(l.stripeHeight), 3.2f);
    QCOMPARE(float(l.stripeInset), 3.2f);
    QCOMPARE(float(l.stripeBelow), 4.8f);
    // The split is a fraction of the stripe's width, not a length, so the scale leaves it alone.
    QCOMPARE(l.split, 0.56);
    // fromRgba() reads 0xAARRGGBB, so the leading FF makes the colour opaque.
    QCOMPARE(l.bg1, QColor::fromRgba(0xFFF2141F));
    QCOMPARE(l.bg2, QColor::fromRgba(0xFFD50C17));
    QCOMPARE(l.color, QColor(Qt::white));
    QCOMPARE(l.stripe1, QColor::fromRgba(0xFFFACC15));
    QCOMPARE(l.stripe2, QColor::fromRgba(0xFF22C55E));
    QVERIFY(l.emboss && l.stripe && l.shadow);
    QVERIFY(!l.serif);
  }

  void plateKeys() {
    // Scale 1 lets the given numbers show through: size 2 × 16 gives a font size of 32, and radius
    // 10 stays 10.
    const auto l = zuli_name_plate::look(
        design(R"({"ok":true,"plate":{"size":2,"radius":10,"stripe":false,"emboss":false,"shadow":false,
                   "font":"slab","color":"\u0023000000","stripe1":"\u0023FF0000","stripe2":"\u00230000ff"}})"),
        1, QStringLiteral("Shop"));
    QCOMPARE(l.fontSize, 32.0);
    QCOMPARE(l.radius, 10.0);
    QVERIFY(!l.stripe && !l.emboss && !l.shadow);
    // "slab" and "serif" both select the serif look. The match is case-sensitive, so "Serif"
    // further down does not.
    QVERIFY(l.serif);
    QCOMPARE(l.color, QColor(Qt::black));
    // Hex digits are taken in either case: this one is written FF0000, stripe2 0000ff.
    QCOMPARE(l.stripe1, QColor(Qt::red));
    QCOMPARE(l.stripe2, QColor(Qt::blue));
    QVERIFY(zuli_name_plate::look(design(R"({"ok":true,"plate":{"font":"serif"}})"), 1, "x").serif);
    QVERIFY(!zuli_name_plate::look(design(R"({"ok":true,"plate":{"font":"Serif"}})"), 1, "x").serif);
    // Only false switches a part off.
    QVERIFY(zuli_name_plate::look(design(R"({"ok":true,"plate":{"stripe":"false","emboss":0}})"), 1, "x").stripe);
    // The number 0 and the text "false" are not the JSON value false, so both parts stay on.
    QVERIFY(zuli_name_plate::look(design(R"({"ok":true,"plate":{"emboss":0}})"), 1, "x").emboss);
  }

  // The drawn weight is the given one cut down to a whole hundred and kept within 100 to 900:
  // 450.9 gives 400 and not 500, 199 gives 100, 1000 gives 900, and 0 or -300 gives 100.
  void weights_data() {
    QTest::addColumn<double>("weight");
    QTest::addColumn<int>("drawn");
    QTest::newRow("50") << 50.0 << 100;
    QTest::newRow("0") << 0.0 << 100;
    QTest::newRow("199") << 199.0 << 100;
    QTest::newRow("-300") << -300.0 << 100;
    QTest::newRow("450") << 450.0 << 400;
    QTest::newRow("450.9") << 450.9 << 400;
    QTest::newRow("850") << 850.0 << 800;
    QTest::newRow("900") << 900.0 << 900;
    QTest::newRow("1000") << 1000.0 << 900;
  }
  void weights() {
    QFETCH(double, weight);
    QFETCH(int, drawn);
    // Checked twice: the function by itself, then through look(), which shows that the plate's
    // "weight" key really goes through it.
    QCOMPARE(zuli_name_plate::weight(weight), drawn);
    QJsonObject plate{{QStringLiteral("weight"), weight}};
    QJsonObject d{{QStringLiteral("ok"), true}, {QStringLiteral("plate"), plate}};
    QCOMPARE(zuli_name_plate::look(d, 1, QStringLiteral("x")).weight, drawn);
  }

  // The plate's text size stays within what the app bar can hold; a size that is not
  // a positive number keeps the default.
  void sizes_data() {
    QTest::addColumn<QJsonValue>("size");
    QTest::addColumn<double>("fontSize");
    // The null value stands for a plate without the key; sizes() leaves it out of the object.
    QTest::newRow("default") << QJsonValue() << 1.25 * 16;
    QTest::newRow("1.5") << QJsonValue(1.5) << 1.5 * 16;
    QTest::newRow("at the bound") << QJsonValue(zuli_name_plate::kMaxSize) << zuli_name_plate::kMaxSize * 16;
    QTest::newRow("150") << QJsonValue(150) << zuli_name_plate::kMaxSize * 16;
    // 1e308 × 16 is beyond the range of a double and becomes infinity, yet the bound has to come
    // out, since an infinite font size could not be laid out.
    QTest::newRow("1e308") << QJsonValue(1e308) << zuli_name_plate::kMaxSize * 16;
    // Zero, negative and non-number sizes go back to the default 1.25 and not to the nearest
    // bound. Only sizes that are too large are cut to kMaxSize.
    QTest::newRow("0") << QJsonValue(0) << 1.25 * 16;
    QTest::newRow("negative") << QJsonValue(-2) << 1.25 * 16;
    // A number written as text is not parsed. If it were, this row would give kMaxSize, as the row
    // "150" does.
    QTest::newRow("a text") << QJsonValue(QStringLiteral("150")) << 1.25 * 16;
  }
  void sizes() {
    QFETCH(QJsonValue, size);
    QFETCH(double, fontSize);
    QJsonObject plate;
    if (!size.isUndefined() && !size.isNull())
      plate.insert(QStringLiteral("size"), size);
    const QJsonObject d{{QStringLiteral("ok"), true}, {QStringLiteral("plate"), plate}};
    const zuli_name_plate::Look l = zuli_name_plate::look(d, 1, QStringLiteral("x"));
    QCOMPARE(l.fontSize, fontSize);
    // The plate sets no radius here, so this checks that the default radius stays finite whatever
    // the size is.
    QVERIFY(std::isfinite(l.radius));
  }

  // A radius is a size too: bounded, and finite.
  void radii_data() {
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("drawn");
    QTest::newRow("7") << 7.0 << 7.0;
    QTest::newRow("1e308") << 1e308 << zuli_name_plate::kMaxRadius;
    // A negative radius becomes 0, square corners. This differs from a negative size, which falls
    // back to the default.
    QTest::newRow("negative") << -5.0 << 0.0;
  }
  void radii() {
    QFETCH(double, radius);
    QFETCH(double, drawn);
    const QJsonObject d{{QStringLiteral("ok"), true}, {QStringLiteral("plate"), QJsonObject{{QStringLiteral("radius"), radius}}}};
    QCOMPARE(zuli_name_plate::look(d, 1, QStringLiteral("x")).radius, drawn);
  }

  // The design gives the split in percent and Look holds it as a fraction: 30 becomes 0.3. Values
  // outside 0 to 100 stop at the nearer end, so 150 gives 1.0 and -20 gives 0.0.
  void splits_data() {
    QTest::addColumn<double>("split");
    QTest::addColumn<double>("fraction");
    QTest::newRow("0: all stripe2") << 0.0 << 0.0;
    QTest::newRow("100: all stripe1") << 100.0 << 1.0;
    QTest::newRow("150: all stripe1") << 150.0 << 1.0;
    QTest::newRow("negative: all stripe2") << -20.0 << 0.0;
    QTest::newRow("30") << 30.0 << 0.3;
  }
  void splits() {
    QFETCH(double, split);
    QFETCH(double, fraction);
    QJsonObject d{{QStringLiteral("ok"), true}, {QStringLiteral("plate"), QJsonObject{{QStringLiteral("split"), split}}}};
    QCOMPARE(zuli_name_plate::look(d, 1, QStringLiteral("x")).split, fraction);
  }

  void colourTexts_data() {
    QTest::addColumn<QJsonValue>("bg1");
    QTest::addColumn<QColor>("colour");
    // The default bg1, the same colour as in plateDefaults(). Getting it back means the given
    // value was refused.
    const QColor fallback = QColor::fromRgba(0xFFF2141F);
    // The one accepted form is a number sign and exactly six hex digits, in either case.
    QTest::newRow("#00ff00") << QJsonValue(QStringLiteral("#00ff00")) << QColor::fromRgba(0xFF00FF00);
    QTest::newRow("#00FF00") << QJsonValue(QStringLiteral("#00FF00")) << QColor::fromRgba(0xFF00FF00);
    QTest::newRow("no number sign") << QJsonValue(QStringLiteral("00ff00")) << fallback;
    // QColor itself would take this form and the eight-digit one, reading the latter with its
    // alpha first. Handing the text straight to QColor would therefore break both rows.
    QTest::newRow("three digits") << QJsonValue(QStringLiteral("#0f0")) << fallback;
    QTest::newRow("eight digits") << QJsonValue(QStringLiteral("#ff00ff00")) << fallback;
    QTest::newRow("a number") << QJsonValue(65280) << fallback;
    // In a regular expression, $ also matches before a final newline, so a check that ends in $
    // would let this text through. The whole text has to match.
    QTest::newRow("trailing newline") << QJsonValue(QStringLiteral("#00ff00\n")) << fallback;
  }
  void colourTexts() {
    QFETCH(QJsonValue, bg1);
    QFETCH(QColor, colour);
    QJsonObject d{{QStringLiteral("ok"), true}, {QStringLiteral("plate"), QJsonObject{{QStringLiteral("bg1"), bg1}}}};
    QCOMPARE(zuli_name_plate::look(d, 1, QStringLiteral("x")).bg1, colour);
  }

  void theBoxHasItsShadowUnlessSwitchedOff() {
    FakePlatform device;
    FakeGet net;
    ZuliBrand brand(&device.prefs, net.get());
    ZuliBrand::install(&brand);
    // The stored design must be in place before the look asks for it. Nothing in this test calls
    // load(), so plain() turns false only if the look itself brings in the design of "root"
    // through the installed brand.
    device.prefs.values.insert(ZuliBrand::key(QStringLiteral("root")), QStringLiteral(R"({"ok":true,"plate":{}})"));
    ZuliNamePlateLook look;
    look.setPlateScale(0.8);
    look.setText(QStringLiteral("Shop"));
    QVERIFY(!look.plain());
    QVariantList shadows = look.box().value(QStringLiteral("shadows")).toList();
    QCOMPARE(shadows.size(), 1);
    const QVariantMap shadow = shadows.first().toMap();
    // The alpha 0x47 is 71 of 255, so the shadow is black at about 28 percent.
    QCOMPARE(shadow.value(QStringLiteral("color")).value<QColor>(), QColor::fromRgba(0x47000000));
    QCOMPARE(shadow.value(QStringLiteral("blur")).toDouble(), 6.0);
    QCOMPARE(shadow.value(QStringLiteral("offset")).toPointF(), QPointF(0, 2));
    QCOMPARE(float(look.box().value(QStringLiteral("radius")).toDouble()), 5.6f);
    // The brand is a local; leaving it installed would leave a dangling pointer for the tests that
    // follow.
    ZuliBrand::install(nullptr);
  }

  // The stored design shows at once; a good answer replaces it and its stored copy.
  void loadShowsTheStoredDesignThenTheAnswer() {
    FakePlatform device;
    FakeGet net;
    ZuliBrand brand(&device.prefs, net.get());
    device.prefs.values.insert(ZuliBrand::key(QStringLiteral("s12")), QStringLiteral(R"({"ok":true,"text":"stored"})"));
    // Holding the answer back leaves time to check what load() does by itself before the network
    // has replied.
    net.hold = true;
    net.body = QByteArray(kGood);
    QSignalSpy changed(&brand, &ZuliBrand::designChanged);
    brand.load(QStringLiteral("s12"));
    // The brand counts as loaded while its request is still out: the stored design was put in
    // place within the load() call, and the request was sent in that same call.
    QVERIFY(brand.loaded());
    QCOMPARE(brand.design()->value(QStringLiteral("text")).toString(), QStringLiteral("stored"));
    QCOMPARE(net.asked, QStringList{"/api/v1/design?store=s12"});
    net.release();
    // One signal for the stored design and one for the answer. The spy has to exist before load(),
    // or the first would be missed.
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(compact(*brand.design()), compact(*design(kGood)));
    // Polled, because the write to the preferences can land after the signal for the new design.
    QTRY_COMPARE(device.prefs.values.value(ZuliBrand::key(QStringLiteral("s12"))).toString(), compact(*design(kGood)));
  }

  void theStoreIsAQueryComponent() {
    FakePlatform device;
    FakeGet net;
    ZuliBrand brand(&device.prefs, net.get());
    brand.load(QStringLiteral("my store&x=1"));
    // In a query a space becomes +, & becomes %26 and = becomes %3D. Left as they are, "&x=1"
    // would arrive as a second parameter and the store would be cut to "my store".
    QCOMPARE(net.asked, QStringList{"/api/v1/design?store=my+store%26x%3D1"});
  }

  void aBadAnswerChangesNothing_data() {
    QTest::addColumn<std::optional<QByteArray>>("body");
    QTest::newRow("ok false") << std::optional<QByteArray>(QByteArray(R"({"ok":false,"plate":{}})"));
    QTest::newRow("ok missing") << std::optional<QByteArray>(QByteArray(R"({"plate":{}})"));
    QTest::newRow("a list") << std::optional<QByteArray>(QByteArray("[]"));
    QTest::newRow("not JSON") << std::optional<QByteArray>(QByteArray("busy"));
    // An empty optional means that no answer came at all, which is different from an answer with
    // an empty body.
    QTest::newRow("no answer") << std::optional<QByteArray>();
  }
  void aBadAnswerChangesNothing() {
    QFETCH(std::optional<QByteArray>, body);
    FakePlatform device;
    FakeGet net;
    ZuliBrand brand(&device.prefs, net.get());
    const QString stored = QStringLiteral(R"({"ok":true,"text":"stored"})");
    device.prefs.values.insert(ZuliBrand::key(QStringLiteral("s12")), stored);
    net.body = body;
    brand.load(QStringLiteral("s12"));
    QCoro::waitFor(brand.refresh());
    // Two requests show that the one from load() had ended before refresh() began, since a refresh
    // during a running request sends nothing. The bad body has therefore been through both ways
    // in.
    QCOMPARE(net.asked.size(), 2);
    QCOMPARE(brand.design()->value(QStringLiteral("text")).toString(), QStringLiteral("stored"));
    QCOMPARE(device.prefs.values.value(ZuliBrand::key(QStringLiteral("s12"))).toString(), stored);
    // The stored text was put straight into the map, which does not count as a write. Zero means a
    // bad answer does not even write the old design again.
    QCOMPARE(device.prefs.writes, 0);
    // The flag must clear after a failure too; left set, it would hold back every later request.
    QVERIFY(!brand.refreshing());
  }

  void oneRequestAtATime() {
    FakePlatform device;
    FakeGet net;
    ZuliBrand brand(&device.prefs, net.get());
    net.hold = true;
    net.body = QByteArray(kGood);
    brand.load(QStringLiteral("s12"));
    brand.load(QStringLiteral("s12"));
    // This returns although the answer is still held, so refresh() gives up at once when a request
    // is running and does not wait for it.
    QCoro::waitFor(brand.refresh());
    QCOMPARE(net.asked.size(), 1);
    QVERIFY(brand.refreshing());
    net.release();
    QTRY_VERIFY(!brand.refreshing());
    QVERIFY(brand.design().has_value());
  }

  // Another store loaded while a request runs: the running answer is kept for its
  // own store only, and the new store is asked for next. Until then the old design stays.
  void anotherStoreDuringARequest() {
    FakePlatform device;
    FakeGet net;
    ZuliBrand brand(&device.prefs, net.get());
    device.prefs.values.insert(ZuliBrand::key(QStringLiteral("s12")), QStringLiteral(R"({"ok":true,"text":"s12"})"));
    net.hold = true;
    net.body = QByteArray(R"({"ok":true,"text":"s12 new"})");
    brand.load(QStringLiteral("s12"));
    brand.load(QStringLiteral("mg-road"));  // nothing stored for it: the old design stays
    QCOMPARE(brand.design()->value(QStringLiteral("text")).toString(), QStringLiteral("s12"));
    QCOMPARE(net.asked.size(), 1);
    net.release();
    // The end of the first request is what starts the one for mg-road; nothing in the test asks
    // again.
    QTRY_COMPARE(net.asked.size(), 2);
    QCOMPARE(net.asked.last(), QStringLiteral("/api/v1/design?store=mg-road"));
    // The answer "s12 new" went to the stored copy of s12 but not to the screen, because mg-road
    // is the current store by now.
    QCOMPARE(brand.design()->value(QStringLiteral("text")).toString(), QStringLiteral("s12"));
    QCOMPARE(device.prefs.values.value(ZuliBrand::key(QStringLiteral("s12"))).toString(),
             QStringLiteral(R"({"ok":true,"text":"s12 new"})"));
    net.body = QByteArray(R"({"ok":true,"text":"mg"})");
    // The second request must have reached its hold before it is released.
    QTRY_COMPARE(net.waiting, 1);
    net.release();
    QTRY_COMPARE(brand.design()->value(QStringLiteral("text")).toString(), QStringLiteral("mg"));
    QTRY_VERIFY(device.prefs.values.contains(ZuliBrand::key(QStringLiteral("mg-road"))));
  }

  void aStoreWithAStoredDesignReplacesItAtOnce() {
    FakePlatform device;
    FakeGet net;
    ZuliBrand brand(&device.prefs, net.get());
    device.prefs.values.insert(ZuliBrand::key(QStringLiteral("a")), QStringLiteral(R"({"ok":true,"text":"A"})"));
    device.prefs.values.insert(ZuliBrand::key(QStringLiteral("b")), QStringLiteral(R"({"ok":true,"text":"B"})"));
    device.prefs.values.insert(ZuliBrand::key(QStringLiteral("bad")), QStringLiteral("{broken"));
    brand.load(QStringLiteral("a"));
    brand.load(QStringLiteral("b"));
    QCOMPARE(brand.design()->value(QStringLiteral("text")).toString(), QStringLiteral("B"));
    // Stored text that does not parse is treated like nothing stored: B stays, and the broken text
    // does not clear the design.
    brand.load(QStringLiteral("bad"));
    QCOMPARE(brand.design()->value(QStringLiteral("text")).toString(), QStringLiteral("B"));
  }

  void ensureLoadsRootOnce() {
    FakePlatform device;
    FakeGet net;
    ZuliBrand brand(&device.prefs, net.get());
    brand.ensure();
    brand.ensure();
    QCOMPARE(net.asked, QStringList{"/api/v1/design?store=root"});
    ZuliBrand other(&device.prefs, net.get());
    other.load(QStringLiteral("s12"));
    // ensure() falls back to "root" only when no store has been loaded. The two requests in total
    // are one from each brand, and s12 stays the current store.
    other.ensure();
    QCOMPARE(net.asked.size(), 2);
    QCOMPARE(other.store(), QStringLiteral("s12"));
  }

  // The app bar's plate loads the design of a new slug only; empty counts as "root".
  void thePlateLoadsOnANewSlug() {
    FakePlatform device;
    FakeGet net;
    ZuliBrand brand(&device.prefs, net.get());
    ZuliBrand::install(&brand);
    PlateState plate;
    // The empty slug already asks for "root", so the next call changes nothing. Comparing the
    // slugs as given would see "" and "root" as different and send a second request.
    plate.setSlug(QString());
    plate.setSlug(QStringLiteral("root"));
    QCOMPARE(net.asked, QStringList{"/api/v1/design?store=root"});
    plate.setSlug(QStringLiteral("s12"));
    plate.setSlug(QStringLiteral("s12"));
    QCOMPARE(net.asked, (QStringList{"/api/v1/design?store=root", "/api/v1/design?store=s12"}));
    ZuliBrand::install(nullptr);
  }

  // Offscreen: plain text without a design, then the plate with its stripe split,
  // scaled down to fit a narrow bar and never up.
  void thePlateDrawn() {
    FakePlatform device;
    FakeGet net;
    ZuliBrand brand(&device.prefs, net.get());
    ZuliBrand::install(&brand);
    // The brand is installed before the view is built, so the plate in the QML finds it from the
    // start. No body is set yet, which is why the plain name shows first.
    test_support::ViewRig rig(QStringLiteral("tests/link/brand/PlateHost.qml"), QSize(600, 200));
    QVERIFY(rig.ready());
    QQuickWindow* window = &rig.view();
    QQuickItem* title = test_support::ViewRig::visible(window->contentItem(), QStringLiteral("home-title"));
    QVERIFY(title);
    QQuickItem* plain = test_support::ViewRig::visible(title, QStringLiteral("zuli-name-plain"));
    QVERIFY(plain);
    QCOMPARE(plain->property("text").toString(), QStringLiteral("Asha Kirana Store"));
    QCOMPARE(plain->property("font").value<QFont>().pixelSize(), 14);  // 18 × 0.8, rounded by the font
    QCOMPARE(title->scale(), 1.0);

    net.body = QByteArray(R"({"ok":true,"plate":{"split":25,"stripe1":"\u0023ffff00","stripe2":"\u002300ff00"}})");
    QCoro::waitFor(brand.refresh());
    QQuickItem* plate = test_support::ViewRig::visible(title, QStringLiteral("zuli-name-plate"));
    QVERIFY(plate);
    QVERIFY(!test_support::ViewRig::visible(title, QStringLiteral("zuli-name-plain")));
    // The name can come from the design, so it must be shown letter by letter; with automatic
    // detection, markup in it would be drawn as rich text.
    QCOMPARE(test_support::ViewRig::visible(title, QStringLiteral("zuli-name-text"))->property("textFormat").toInt(), int(Qt::PlainText));

    // Narrow: scaled down to fit, aligned left.
    auto* bar = rig.root()->property("bar").value<QQuickItem*>();
    bar->setWidth(60);
    QTRY_VERIFY(title->scale() < 1.0);
    // width() does not change with the scale, so the drawn width has to be taken in scene
    // coordinates. The half pixel leaves room for rounding.
    QVERIFY(title->mapRectToScene(QRectF(0, 0, title->width(), title->height())).width() <= 60.5);
    // Scaling about the centre would move the left edge to the right by half of the width lost; 0
    // shows that the left edge is the fixed point.
    QCOMPARE(title->mapToScene({0, 0}).x(), 0.0);

    // The stripe: stripe1 for the first quarter, stripe2 after.
    QQuickItem* big = test_support::ViewRig::visible(window->contentItem(), QStringLiteral("big"));
    QQuickItem* stripe = test_support::ViewRig::visible(big, QStringLiteral("zuli-name-stripe"));
    QVERIFY(stripe);
    // Waits for the layout: on a stripe with no width, every fraction would fall on the same
    // pixel.
    QTRY_VERIFY(stripe->width() > 40);
    const QImage shot = window->grabWindow();
    const QPointF mid = stripe->mapToScene({0, stripe->height() / 2});
    const qreal dpr = window->devicePixelRatio();
    // Item positions are in logical units while the grabbed image is in device pixels. With a
    // ratio of 2, a point 30 units into the stripe lies 60 pixels into it. The height used is the
    // stripe's middle, clear of its edges.
    auto pixel = [&](qreal fraction) {
      return shot.pixelColor(QPointF((mid.x() + stripe->width() * fraction) * dpr, mid.y() * dpr).toPoint());
    };
    // The split of 25 puts the change at 0.25 of the width. The samples at 0.15 and 0.6 lie well
    // to either side, so a blended edge pixel cannot upset the exact comparison.
    QCOMPARE(pixel(0.15).name(), QStringLiteral("#ffff00"));
    QCOMPARE(pixel(0.6).name(), QStringLiteral("#00ff00"));
    ZuliBrand::install(nullptr);
  }
};

// The plate test opens a window, so a full application object is needed here and not the GUI-less
// kind.
QTEST_MAIN(TestZuliBrand)
#include "test_zuli_brand.moc"
