// The shared screen pieces: grid and progress arithmetic, the input dialogs' results
// (scripted and through their real views), the date picker, the snack bar.
#include "i18n/i18n.h"
#include "support/test_support.h"
#include "ui/ask_dialogs.h"
#include "ui/date_picker.h"
#include "ui/layout_math.h"
#include "ui/responsive_grid.h"
#include "ui/snack_bar.h"
#include "support/text_audit.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include "support/view_rig.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Sends one key event per character to the window, which hands it to the item with the focus, so
// callers wait for active focus first. The text must be Latin-1, since toLatin1() gives 0 for
// anything else; a line break is sent separately as Key_Return.
void typeText(QWindow* window, const QString& text) {
  for (const QChar c : text)
    QTest::keyClick(window, c.toLatin1());
}

// Presses and releases at the item's centre in scene coordinates. The item must already be in a
// window and laid out: with a zero size the centre falls on its top left corner, which is why
// segmentedButtonsPick waits for a width first.
void click(QQuickItem* item) {
  QTest::mouseClick(item->window(), Qt::LeftButton, {},
                    item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Answers every dialog at once with a scripted closing text (none: a cancel).
struct Script {
  // No value means cancel, while an empty string is still an accept, which the "empty" row of
  // numberResult needs. It is read when the dialog is presented, so it can be set after the Script
  // is built but must be set before the ask call.
  std::optional<QString> answer;
  AskDialog* seen = nullptr;
  QString title;
  // The presenter takes the place of the real dialog view and closes the dialog inside the call,
  // so no window is needed and the tests can pass a null context. The title is copied while the
  // dialog is at hand, for comparing after the answer.
  Script() {
    ask::setPresenter([this](QObject*, AskDialog* d) {
      seen = d;
      title = d->title();
      if (answer)
        d->accept(*answer);
      else
        d->cancel();
    });
  }
  // The presenter captured this object, so it has to go when the object goes; a later dialog would
  // otherwise call into a destroyed Script. Clearing it also lets the dialog view tests get the
  // real QML dialogs.
  ~Script() { ask::setPresenter({}); }
};

// The English text is the key. "Reject" has no entry, which lets okLabel check that an unknown
// label comes back unchanged even in Hindi.
const QByteArray kTable = R"({"hi": {"OK": "ठीक है", "Cancel": "रद्द करें", "May": "मई", "Sun": "रवि"}})";

}  // namespace

// The model tests and the scripted dialogs run without a window. Tests that type or click call
// openWindow(), which fills the three members below, and cleanup() empties them again, so no
// window is carried from one test or data row to the next.
class TestPieces : public QObject {
  Q_OBJECT

  std::unique_ptr<QQmlApplicationEngine> engine_;
  // Borrowed: the window is the root object of engine_ and is destroyed with it.
  QQuickWindow* window_ = nullptr;
  QQuickItem* context_ = nullptr;

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    // Loaded once for all tests; afterwards only the chosen language changes.
    i18n::loadTable(kTable);
  }
  // The language is shared by all the tests and some of them leave it on Hindi, so it is set back
  // before each test and each data row. okLabelFollowsLanguage also needs this start for its
  // switch to Hindi to be a change.
  void init() { i18n::appLang().set(QStringLiteral("en")); }
  // Runs after a failed check too. Destroying the engine destroys the window and the items in it,
  // so both pointers are cleared with it rather than left dangling.
  void cleanup() {
    engine_.reset();
    window_ = nullptr;
    context_ = nullptr;
  }

  // The count is how many whole 150s fit, kept between 1 and 4: 449 gives 2, 2000 would give 13
  // and is held at 4, and 0 still gives 1. Gaps are not taken off first, so 300 gives two columns
  // although the gap leaves each cell only 144 wide.
  void gridColumns_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("299") << 299.0 << 1;
    QTest::newRow("300") << 300.0 << 2;
    QTest::newRow("600") << 600.0 << 4;
    QTest::newRow("2000") << 2000.0 << 4;
    QTest::newRow("449") << 449.0 << 2;
    QTest::newRow("0") << 0.0 << 1;
  }
  void gridColumns() {
    QFETCH(double, width);
    QFETCH(int, columns);
    QCOMPARE(layout_math::gridColumns(width, 150), columns);
  }

  // In two columns the rows are 40 and 70, 30 and 30, then 50, so the height is 70 + 30 + 50 and
  // two gaps of 12, 174 in all. In four columns it is 70 + 50 and one gap, 132. An empty grid has
  // height 0, with no gap counted.
  void gridPlacesCellsInRows_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("height");
    // Cells are 40, 70, 30, 30, 50 high: rows take their tallest cell.
    QTest::newRow("5 cells in 2 columns") << 300.0 << 5 << 3 << 70.0 + 12 + 30 + 12 + 50;
    QTest::newRow("5 cells in 4 columns") << 600.0 << 5 << 2 << 70.0 + 12 + 50;
    QTest::newRow("one column") << 299.0 << 5 << 5 << 40.0 + 70 + 30 + 30 + 50 + 4 * 12;
    QTest::newRow("no cells") << 600.0 << 0 << 0 << 0.0;
  }
  void gridPlacesCellsInRows() {
    QFETCH(double, width);
    QFETCH(int, cells);
    QFETCH(int, rows);
    QFETCH(double, height);
    QQmlEngine engine;
    QQmlComponent c(&engine);
    c.setData(R"(
      import QtQuick
      import Tillora
      ResponsiveGrid {
        property int cellCount
        Repeater {
          model: cellCount
          Rectangle { implicitHeight: [40, 70, 30, 30, 50][index] }
        }
      })",
              QUrl());
    // The count goes in as an initial property, so it is in place before the Repeater builds its
    // cells.
    std::unique_ptr<QObject> obj(c.createWithInitialProperties({{QStringLiteral("cellCount"), cells}}));
    QVERIFY2(obj, qPrintable(c.errorString()));
    auto* grid = qobject_cast<ResponsiveGrid*>(obj.get());
    grid->setWidth(width);
    // The grid is in no window, so there is no frame to wait for; the layout is run by hand after
    // the width is set and before anything is read.
    grid->relayout();
    QCOMPARE(grid->rows(), rows);
    QCOMPARE(grid->implicitHeight(), height);
    const auto items = grid->cells();
    QCOMPARE(items.size(), cells);
    const int n = grid->columns();
    // The columns share what the gaps leave: at 300 in two columns (300 - 12) / 2 = 144, so the
    // second cell starts at 156; at 600 in four columns (600 - 36) / 4 = 141.
    const double cellW = (width - 12 * (n - 1)) / n;
    for (int i = 0; i < items.size(); ++i) {
      QCOMPARE(items[i]->width(), cellW);
      QCOMPARE(items[i]->x(), (i % n) * (cellW + 12));
    }
    if (cells == 5 && n == 2) {
      // The last row: one cell, left; the empty place beside it keeps its width.
      QCOMPARE(items[4]->x(), 0.0);
      // Below two rows and two gaps: 124.
      QCOMPARE(items[4]->y(), 70.0 + 12 + 30 + 12);
      QCOMPARE(items[0]->height(), 70.0);  // stretched to its row's tallest
      QCOMPARE(items[2]->height(), 30.0);
    }
  }

  // Values are clamped to 0..1. NaN needs its own row because every ordered comparison with it is
  // false, so an ordinary range check can let it through; it must come out as 0, while infinity
  // clamps to 1 like any large value.
  void progressFraction_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("fraction");
    QTest::newRow("1.7 is full") << 1.7 << 1.0;
    QTest::newRow("-0.2 is empty") << -0.2 << 0.0;
    QTest::newRow("not a number is empty") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    QTest::newRow("half") << 0.5 << 0.5;
    QTest::newRow("infinity is full") << std::numeric_limits<double>::infinity() << 1.0;
  }
  void progressFraction() {
    QFETCH(double, value);
    QFETCH(double, fraction);
    QCOMPARE(layout_math::fraction(value), fraction);
  }

  // Uses the same rows as the arithmetic test, so the bar and layout_math::fraction have to agree
  // on out-of-range values too.
  void progressRowFillsItsFraction_data() { progressFraction_data(); }
  void progressRowFillsItsFraction() {
    QFETCH(double, value);
    QFETCH(double, fraction);
    QQmlEngine engine;
    QQmlComponent c(&engine);
    c.setData("import Tillora\nProgressRow { width: 200 }", QUrl());
    std::unique_ptr<QObject> obj(c.create());
    QVERIFY2(obj, qPrintable(c.errorString()));
    // Set after creation, so the fill has to follow a change of value: on a bar 200 wide, 0.5
    // gives 100, 1.7 gives 200 and NaN gives 0.
    obj->setProperty("value", value);
    auto* fill = obj->findChild<QQuickItem*>(QStringLiteral("progress-fill"));
    QVERIFY(fill);
    QCOMPARE(fill->width(), 200 * fraction);
    QCOMPARE(qobject_cast<QQuickItem*>(obj.get())->implicitHeight(), 8.0);
  }

  void numberResult_data() {
    QTest::addColumn<QString>("closedWith");
    QTest::addColumn<bool>("some");
    QTest::addColumn<double>("number");
    QTest::newRow("12.5") << "12.5" << true << 12.5;
    QTest::newRow("3 between spaces") << "  3 " << true << 3.0;
    QTest::newRow("minus four") << "-4" << true << -4.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("decimal comma") << "12,5" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
  }
  void numberResult() {
    QFETCH(QString, closedWith);
    QFETCH(bool, some);
    QFETCH(double, number);
    Script script;
    script.answer = closedWith;
    const auto got = QCoro::waitFor(ask::askNumber(nullptr, QStringLiteral("1"), QStringLiteral("Counted quantity"),
                                                   {QStringLiteral("Qty"), QStringLiteral("in units"), QString()}));
    QCOMPARE(got.has_value(), some);
    if (some)
      QCOMPARE(*got, number);
    QCOMPARE(script.title, QStringLiteral("Counted quantity"));
  }

  void numberCancelGivesNone() {
    Script script;  // no answer: cancel
    QVERIFY(!QCoro::waitFor(ask::askNumber(nullptr, QStringLiteral("5"), QStringLiteral("Limit"))));
  }

  // The result is trimmed at both ends, line breaks included. An invalid QVariant stands for no
  // result, which is different from the empty text an optional question may give.
  void textResult_data() {
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<QVariant>("result");  // invalid: none
    QTest::newRow("required and blank") << true << "   " << false << QVariant();
    QTest::newRow("required and given") << true << "  damaged box \n" << true << QVariant(QStringLiteral("damaged box"));
    QTest::newRow("optional and empty gives empty text") << false << "" << true << QVariant(QString(""));
    QTest::newRow("optional, trimmed") << false << " late " << true << QVariant(QStringLiteral("late"));
  }
  void textResult() {
    QFETCH(bool, required);
    QFETCH(QString, typed);
    QFETCH(bool, okEnabled);
    QFETCH(QVariant, result);
    AskText model;
    model.setRequired(required);
    model.setText(typed);
    QCOMPARE(model.okEnabled(), okEnabled);
    // Called even when OK is disabled: accept() has to refuse a required blank text itself and
    // leave the dialog unfinished, not rely on the button.
    model.accept(typed);
    QCOMPARE(model.isFinished(), result.isValid());
    if (result.isValid()) {
      QVERIFY(model.result());
      QCOMPARE(*model.result(), result.toString());
      // QString compares a null and an empty string as equal, so the comparison above cannot tell
      // them apart; the empty answer must be a real, non-null text.
      QVERIFY(!model.result()->isNull());
    }
  }

  // Text over the limit is cut, not refused: 1200 characters become 1000, and the counter shows
  // the length after the cut.
  void textLimitAndCounter() {
    AskText model;
    QSignalSpy spy(&model, &AskDialog::changed);
    model.setText(QString(1200, QLatin1Char('a')));
    QCOMPARE(model.text().size(), 1000);
    QCOMPARE(model.counterText(), QStringLiteral("1000/1000"));
    QVERIFY(spy.count() >= 1);
  }

  void okLabel_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::newRow("OK in English") << "en" << "OK" << "OK";
    QTest::newRow("OK translated") << "hi" << "OK" << "ठीक है";
    QTest::newRow("Reject unchanged") << "hi" << "Reject" << "Reject";
  }
  void okLabel() {
    QFETCH(QString, lang);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    i18n::appLang().set(lang);
    AskText model;
    model.setOkLabel(label);
    QCOMPARE(model.okText(), shown);
  }

  void okLabelFollowsLanguage() {
    AskText model;
    model.setOkLabel(QStringLiteral("OK"));
    // Created after the label is set, so the single signal counted below comes from the language
    // change alone. The label is kept untranslated in effect: okText() gives the new language
    // without another setOkLabel().
    QSignalSpy spy(&model, &AskDialog::changed);
    i18n::appLang().set(QStringLiteral("hi"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(model.okText(), QStringLiteral("ठीक है"));
    QCOMPARE(model.cancelText(), QStringLiteral("रद्द करें"));
  }

  // Through the real QML dialog over a window.
  void numberDialogView_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");  // "ok", "enter", "escape", "cancel", "a11y"
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("OK") << "12.5" << "ok" << QVariant(12.5);
    QTest::newRow("Enter") << "7" << "enter" << QVariant(7.0);
    QTest::newRow("accessibility press on OK") << "3" << "a11y" << QVariant(3.0);
    QTest::newRow("letters") << "abc" << "ok" << QVariant();
    QTest::newRow("Escape") << "9" << "escape" << QVariant();
    QTest::newRow("Cancel") << "9" << "cancel" << QVariant();
  }
  void numberDialogView() {
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QVariant, expected);
    openWindow();
    // The call opens the dialog and hands back a task that is waited on only after the input
    // below. Waiting here would block, since nothing would have answered the dialog yet.
    auto task = ask::askNumber(context_, QString(), QStringLiteral("Counted quantity"),
                               {QStringLiteral("Quantity"), QString(), QStringLiteral("Rice 5 kg")});
    QQuickItem* field = nullptr;
    QTRY_VERIFY((field = test_support::ViewRig::visible(window_->contentItem(), QStringLiteral("ask-number"))));
    // Keys typed before the field has the focus would go elsewhere.
    QTRY_VERIFY(field->hasActiveFocus());
    typeText(window_, typed);
    // The field takes letters as typed, so in the "abc" row it is the conversion on closing that
    // gives no number, not a filter on the keys.
    QCOMPARE(field->property("text").toString(), typed);
    QQuickItem* ok = test_support::ViewRig::visible(window_->contentItem(), QStringLiteral("ask-ok"));
    QVERIFY(ok);
    QCOMPARE(ok->property("text").toString(), QStringLiteral("OK"));
    if (how == QLatin1String("ok")) {
      click(ok);
    } else if (how == QLatin1String("enter")) {
      QTest::keyClick(window_, Qt::Key_Return);
    } else if (how == QLatin1String("escape")) {
      QTest::keyClick(window_, Qt::Key_Escape);
    } else if (how == QLatin1String("cancel")) {
      click(test_support::ViewRig::visible(window_->contentItem(), QStringLiteral("ask-cancel")));
    } else {
      // Presses OK through its accessible interface, as assistive technology does, without a mouse
      // or key event; this needs the button to offer both a name and a press action.
      QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(ok);
      QVERIFY(a11y && a11y->actionInterface());
      QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("OK"));
      a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    const auto got = QCoro::waitFor(std::move(task));
    QCOMPARE(got.has_value(), expected.isValid());
    if (got)
      QCOMPARE(*got, expected.toDouble());
    // The answer can arrive while the dialog is still closing, so its disappearance is waited for.
    QTRY_VERIFY(!test_support::ViewRig::visible(window_->contentItem(), QStringLiteral("ask-number")));
  }

  void textDialogView() {
    openWindow();
    // Set before the dialog is asked for, so the "OK" passed in must show translated when it
    // opens.
    i18n::appLang().set(QStringLiteral("hi"));
    auto task = ask::askText(context_, QStringLiteral("Why not (optional)"), QStringLiteral("OK"),
                             QStringLiteral("Reject this return?"), true);
    QQuickItem* area = nullptr;
    QTRY_VERIFY((area = test_support::ViewRig::visible(window_->contentItem(), QStringLiteral("ask-text"))));
    QQuickItem* ok = test_support::ViewRig::visible(window_->contentItem(), QStringLiteral("ask-ok"));
    QCOMPARE(ok->property("text").toString(), QStringLiteral("ठीक है"));
    QTRY_VERIFY(area->hasActiveFocus());
    typeText(window_, QStringLiteral("   "));
    QVERIFY(!ok->isEnabled());
    QTest::keyClick(window_, Qt::Key_Return);  // a new line, not a close
    typeText(window_, QStringLiteral("wrong size"));
    QVERIFY(ok->isEnabled());
    // The counter takes the text as typed, 3 spaces + 1 line break + 10 characters = 14, while the
    // result below is trimmed to the 10 characters.
    QCOMPARE(test_support::ViewRig::visible(window_->contentItem(), QStringLiteral("ask-text-counter"))->property("text").toString(),
             QStringLiteral("14/1000"));
    click(ok);
    const auto got = QCoro::waitFor(std::move(task));
    QVERIFY(got);
    QCOMPARE(*got, QStringLiteral("wrong size"));
  }

  // No Script is alive here, so the real way of showing a dialog is taken. An object outside any
  // window ends in a warning and no result instead of a wait without end; ignoreMessage also fails
  // the test if the warning does not come.
  void dialogWithoutWindowGivesNone() {
    QObject loose;
    QTest::ignoreMessage(QtWarningMsg, "ask: no window to show the dialog in");
    QVERIFY(!QCoro::waitFor(ask::askNumber(&loose, QString(), QStringLiteral("x"))));
  }

  void datePickerRange() {
    DatePickerModel m;
    m.setToday(QDate(2024, 5, 20));
    m.setFirstDate(QDate(2024, 5, 10));
    m.setLastDate(QDate(2024, 6, 5));
    QVERIFY(m.select(QDate(2024, 5, 15)));
    // A date outside the range is refused and the earlier choice stays, as the check of selected()
    // shows. Both ends belong to the range: the 10th is enabled further down.
    QVERIFY(!m.select(QDate(2024, 5, 9)));
    QVERIFY(!m.select(QDate(2024, 6, 6)));
    QCOMPARE(m.selected(), QDate(2024, 5, 15));
    QCOMPARE(m.selectedText(), QStringLiteral("15-05-2024"));
    QCOMPARE(m.monthTitle(), QStringLiteral("May 2024"));
    const QVariantList cells = m.cells();
    // Weeks start on Sunday, so three blanks with day 0 come before the 1st, and no blanks follow
    // the 31st. Day d is at index 3 + d - 1: the 9th at 11, the 15th at 17, the 20th at 22.
    QCOMPARE(cells.size(), 3 + 31);  // 1 May 2024 is a Wednesday
    QCOMPARE(cells[2].toMap().value(QStringLiteral("day")).toInt(), 0);
    const QVariantMap ninth = cells[3 + 8].toMap(), tenth = cells[3 + 9].toMap();
    QCOMPARE(ninth.value(QStringLiteral("enabled")).toBool(), false);
    QCOMPARE(tenth.value(QStringLiteral("enabled")).toBool(), true);
    QCOMPARE(cells[3 + 14].toMap().value(QStringLiteral("selected")).toBool(), true);
    QCOMPARE(cells[3 + 19].toMap().value(QStringLiteral("today")).toBool(), true);
    // Months can be turned only as far as the range reaches: April ends before 10 May, while June
    // still has days up to the 5th.
    QVERIFY(!m.canGoBack());
    QVERIFY(m.canGoForward());
    m.nextMonth();
    QCOMPARE(m.shownMonth(), QDate(2024, 6, 1));
    QVERIFY(!m.canGoForward());
    // At the last month a further step does nothing.
    m.nextMonth();
    QCOMPARE(m.shownMonth(), QDate(2024, 6, 1));
    i18n::appLang().set(QStringLiteral("hi"));
    m.previousMonth();
    QCOMPARE(m.monthTitle(), QStringLiteral("मई 2024"));
    QCOMPARE(m.weekdays().first(), QStringLiteral("रवि"));
  }

  // Moving a bound moves the selection with it instead of leaving it outside. When the two bounds
  // conflict, the first date wins.
  void datePickerKeepsSelectionInRange() {
    DatePickerModel m;
    m.select(QDate(2024, 1, 1));
    m.setFirstDate(QDate(2024, 3, 1));
    QCOMPARE(m.selected(), QDate(2024, 3, 1));
    m.setLastDate(QDate(2024, 2, 1));  // before the first: the range shrinks to one day
    QCOMPARE(m.lastDate(), QDate(2024, 3, 1));
    QCOMPARE(m.selected(), QDate(2024, 3, 1));
  }

  void dateDialog() {
    Script script;
    // A date dialog closes with ISO text, year first, which askDate turns into a QDate; the
    // day-first form of selectedText() is for display.
    script.answer = QStringLiteral("2024-05-12");
    const auto got = QCoro::waitFor(
        ask::askDate(nullptr, QDate(2024, 5, 10), QDate(2024, 5, 1), QDate(2024, 5, 31)));
    QCOMPARE(got, std::optional<QDate>(QDate(2024, 5, 12)));
    QCOMPARE(script.title, QStringLiteral("Select date"));
  }

  void snackBarShowsTheLatestMessage() {
    openWindow(true);
    // Both messages are announced, but the second replaces the first on screen instead of queuing
    // behind it.
    QSignalSpy shown(&SnackBar::instance(), &SnackBar::shown);
    snack::show(QStringLiteral("Saved"));
    snack::show(QStringLiteral("Sent to the printer"));
    QCOMPARE(shown.count(), 2);
    QQuickItem* text = nullptr;
    QTRY_VERIFY((text = test_support::ViewRig::visible(window_->contentItem(), QStringLiteral("snack-text"))));
    QCOMPARE(text->property("text").toString(), QStringLiteral("Sent to the printer"));
    // The snack bar is a single shared instance, so the message is taken down here and not left
    // showing for whatever uses it next.
    SnackBar::instance().dismiss();
    QTRY_VERIFY(!test_support::ViewRig::visible(window_->contentItem(), QStringLiteral("snack-bar")));
  }

  void segmentedButtonsPick() {
    openWindow();
    QQmlComponent c(engine_.get());
    c.setData(R"(
      import Tillora
      SegmentedButtons {
        model: [{key: "58", label: "58 mm"}, {key: "80", label: "80 mm"}]
        selected: "58"
      })",
              QUrl());
    auto* seg = qobject_cast<QQuickItem*>(c.create());
    QVERIFY2(seg, qPrintable(c.errorString()));
    // Puts the item into the window's scene; without this it has no window for click() to send to.
    seg->setParentItem(context_);
    // QQuickItem has no picked signal to point to, so the signal is named by its text signature
    // and looked up at run time.
    QSignalSpy picked(seg, SIGNAL(picked(QString)));
    QQuickItem* second = nullptr;
    QTRY_VERIFY((second = test_support::ViewRig::visible(seg, QStringLiteral("segment-80"))));
    QTRY_VERIFY(second->width() > 0);
    click(second);
    QCOMPARE(seg->property("selected").toString(), QStringLiteral("80"));
    QCOMPARE(picked.count(), 1);
  }

  // Button texts show as written and whole: on a screen and in pop-ups (which do not
  // inherit the screen's font), with an icon, beside a text that takes the rest of
  // the row, and with a font size of their own. The window is a plain view, as the
  // app's is: no application window hands its font to the pop-ups.
  void buttonTextsAsWrittenAndWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280 x 720") << QSize(1280, 720);
    QTest::newRow("narrow") << QSize(360, 640);
  }
  void buttonTextsAsWrittenAndWhole() {
    QFETCH(QSize, size);
    test_support::failOnQmlWarnings();
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(size);
    view.setSource(QUrl::fromLocalFile(test_support::sourceDir() + QStringLiteral("/tests/ui/ButtonsHost.qml")));
    QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QObject* sheet = view.rootObject()->findChild<QObject*>(QStringLiteral("sheet"));
    QObject* dialog = view.rootObject()->findChild<QObject*>(QStringLiteral("dialog"));
    QVERIFY(sheet && dialog);
    QMetaObject::invokeMethod(sheet, "open");
    QMetaObject::invokeMethod(dialog, "open");
    // A pop-up reports opened once its opening transition is over, so the texts are not measured
    // while it is still moving or growing.
    QTRY_VERIFY(sheet->property("opened").toBool() && dialog->property("opened").toBool());
    QCOMPARE(test_support::upperCasedTexts(&view), QStringList());
    for (const char* key : {"row-clear", "sheet-choose", "sheet-plain", "sheet-confirm", "dialog-cancel", "dialog-ok"}) {
      QQuickItem* button = test_support::ViewRig::visible(view.contentItem(), QLatin1String(key));
      QVERIFY2(button, key);
      QCOMPARE(test_support::cutTexts(button), QStringList());
    }
  }

  // The check the screen tests run: of the texts shown, only the plain text that is
  // not in the accessible tree is reported; icons and separators are decoration.
  void unreadTextsAreFound() {
    QQuickView view;
    view.resize(400, 600);
    view.setSource(QUrl::fromLocalFile(test_support::sourceDir() + QStringLiteral("/tests/ui/TextsHost.qml")));
    QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QStringList unread = test_support::unreadTexts(&view);
    QCOMPARE(unread.size(), 1);
    QVERIFY2(unread.first().contains(QStringLiteral("Scan an item to start the bill")) &&
                 unread.first().contains(QStringLiteral("nameless")),
             qPrintable(unread.first()));
  }

  void piecesLoadCleanly() {
    // Comes before the engine loads anything, so warnings during creation count as well.
    test_support::failOnQmlWarnings();
    QQmlEngine engine;
    QQmlComponent c(&engine);
    c.setData(R"(
      import QtQuick
      import QtQuick.Layouts
      import Tillora
      Column {
        width: 400
        SectionCard { objectName: "card"; width: 400; title: "Stock"; icon: "inventory_2"
          ProgressRow { Layout.fillWidth: true; value: 0.4 } }
        EmptyState { objectName: "empty"; width: 400; icon: "inbox"; text: "No bills yet" }
        GlowText { text: "₹1,250.00"; size: 32 }
        HudChip { text: "Cash"; checkable: true }
        HudBadge { text: "3" }
        HudCard { Text { text: "x" } }
        DatePicker { model: DatePickerModel {} }
      })",
              QUrl());
    std::unique_ptr<QObject> root(c.create());
    QVERIFY2(root, qPrintable(c.errorString()));
    auto* card = root->findChild<QQuickItem*>(QStringLiteral("card"));
    // The section title puts its text itself into capitals: "Stock" is passed in and "STOCK" is
    // what the item holds.
    QCOMPARE(card->findChild<QQuickItem*>(QStringLiteral("section-title"))->property("text").toString(),
             QStringLiteral("STOCK"));
    // The 8 is the height of the ProgressRow inside, the one progressRowFillsItsFraction checks.
    // The sum is 68, so the card must be more than 67 high; one that left its content out of its
    // height would fall short.
    QVERIFY(card->implicitHeight() > 14 + 18 + 12 + 8 + 16 - 1);
    auto* empty = root->findChild<QQuickItem*>(QStringLiteral("empty"));
    QCOMPARE(empty->findChild<QQuickItem*>(QStringLiteral("empty-text"))->property("text").toString(),
             QStringLiteral("No bills yet"));
  }

private:
  // Loads a fresh window for the running test. The snack bar host sits in a Loader that stays
  // inactive unless asked for, so other tests have no host in their window.
  void openWindow(bool withSnackHost = false) {
    engine_ = std::make_unique<QQmlApplicationEngine>();
    // Starting from a QByteArray makes each + join text; two plain literals could not be added.
    engine_->loadData(QByteArray(R"(
      import QtQuick
      import QtQuick.Controls
      import Tillora
      ApplicationWindow {
        width: 480; height: 640; visible: true
        Item { objectName: "ctx"; anchors.fill: parent }
        Loader { anchors.fill: parent; active: )") +
                      (withSnackHost ? "true" : "false") + R"(; sourceComponent: SnackBarHost {} }
      })");
    QVERIFY(!engine_->rootObjects().isEmpty());
    window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().first());
    QVERIFY(window_);
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // An item inside the window, given to the ask calls as context so that they can find the
    // window to open in.
    context_ = test_support::ViewRig::visible(window_->contentItem(), QStringLiteral("ctx"));
    QVERIFY(context_);
  }
};

QTEST_MAIN(TestPieces)
#include "test_pieces.moc"
