// The receipt PDF: page sizes (checked with pdfinfo), the printed texts (pdftotext),
// malformed bills, the fonts and the Devanagari fallback on a rasterised page.
#include "receipt_test_util.h"
#include "support/test_support.h"
#include "utils/receipt.h"
#include "utils/receipt_doc.h"
#include "utils/sfnt_family.h"

#include <QCoroTask>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTextStream>
#include <QTimeZone>

#include <algorithm>

using namespace receipt_test;

namespace {

// Text that does not parse, or whose top level is not an object, comes back as an empty object
// rather than an error. A typo in one of the raw JSON literals below therefore shows up as missing
// receipt text, not as a parse failure.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }

// The fonts are read from the source tree, not from an installed copy. The tests also hand this
// path to a child process as its font folder.
QString fontFolder() { return QDir(test_support::sourceDir()).filePath(QStringLiteral("assets/fonts")); }

// Drawn at once: QCoro::waitFor would never return from a task that throws.
QByteArray render(const QJsonObject& bill, const QJsonObject& shop = {}, int paper = 58,
                  std::optional<QString> ref = std::nullopt, receipt::Labels labels = {}) {
  // With an empty label map the labels print as their own keys, which is why the tests can look
  // for English texts. A set `ref` makes the receipt provisional; without one it is an ordinary
  // bill or return.
  return receipt::renderReceipt(bill, shop, labels, paper, ref);
}

// Text of the page with runs of spaces collapsed, one line per text line.
QString pageText(const QByteArray& pdf) {
  // The layout option keeps a label and its right-aligned amount on one text line, and
  // simplified() then closes the gap: "Total", a run of spaces and "₹100.00" become "Total
  // ₹100.00". Blank lines are dropped, so the next entry in the list is the next printed line.
  QStringList lines;
  for (const QString& l : poppler(QStringLiteral("pdftotext"), pdf, {QStringLiteral("-layout")}).split(QLatin1Char('\n')))
    if (!l.trimmed().isEmpty())
      lines << l.simplified();
  return lines.join(QLatin1Char('\n'));
}

// The alpha test comes first because a fully transparent dot can hold black as its colour and
// would otherwise count as ink.
bool isInk(QRgb p) { return qAlpha(p) >= 128 && qGray(p) < 140; }

// Rows that are ruled across nearly the whole page.
QList<int> ruleRows(const QImage& img) {
  // Each entry is the y position of a ruled row, from the top down, so callers can take the
  // stretch between two entries as a section of the receipt.
  QList<int> rows;
  for (int y = 0; y < img.height(); ++y) {
    int ink = 0;
    for (int x = 0; x < img.width(); ++x)
      ink += isInk(img.pixel(x, y));
    // The 0.9 share leaves room for small side margins while a row of text, with its gaps, stays
    // below it. The second test skips a row directly under the last one listed: a rule that covers
    // rows 10 and 11 gives the single entry 10.
    if (ink > img.width() * 0.9 && (rows.isEmpty() || rows.last() < y - 1))
      rows << y;
  }
  return rows;
}

// The first run of inked rows at or below `from` (up to `to`): the first text line there.
QRect firstBand(const QImage& img, int from, int to) {
  // A top of -1 means no ink has been met yet. The left and right limits start crossed over, so
  // the first inked dot sets them both.
  int top = -1;
  int left = img.width(), right = -1;
  for (int y = from; y < to; ++y) {
    bool any = false;
    for (int x = 0; x < img.width(); ++x)
      if (isInk(img.pixel(x, y))) {
        any = true;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    if (any && top < 0)
      top = y;
    // The first blank row after ink closes the band. With `from` at 40, ink in rows 45 to 60 and
    // row 61 blank, the result spans 45 to 60; both corners belong to the rectangle. Ink that
    // reaches `to` is cut at `to` - 1, and a stretch without ink gives an empty rectangle.
    if (!any && top >= 0)
      return QRect(QPoint(left, top), QPoint(right, y - 1));
  }
  return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, to - 1));
}

// The longest horizontal run of ink inside the band, as a share of the band's width.
// A Devanagari word hangs from one unbroken headline; tofu boxes or Latin letters do not.
double headlineShare(const QImage& img, const QRect& band) {
  // The count restarts at each blank dot and at each new row, so runs never join across rows. In a
  // band 48 dots wide whose longest run is 12 dots, the share is 12 / 48 = 0.25.
  int best = 0;
  for (int y = band.top(); y <= band.bottom(); ++y) {
    int run = 0;
    for (int x = band.left(); x <= band.right(); ++x) {
      run = isInk(img.pixel(x, y)) ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return band.width() > 0 ? double(best) / band.width() : 0;
}

// A single word on purpose of the measurement: a space would break the headline and lower the
// share that headlineShare finds.
const char* kHindiWord = "दुकानदार";

// Shared by the tests and by the child mode in main, so both processes draw the same bill and
// their pages differ through the fonts alone. The name is inserted separately because it comes
// from a UTF-8 constant.
QJsonObject hindiBill() {
  QJsonObject line = obj(R"({"qty":1,"price":10,"total":10})");
  line.insert(QStringLiteral("name"), QString::fromUtf8(kHindiWord));
  QJsonObject bill;
  bill.insert(QStringLiteral("lines"), QJsonArray{line});
  return bill;
}

// Share of inked dots inside the band's box: letters leave most of it blank,
// the boxes drawn for missing glyphs do not.
double inkDensity(const QImage& img, const QRect& band) {
  int ink = 0;
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x)
      ink += isInk(img.pixel(x, y));
  // An empty band counts as fully inked, which keeps it from passing as open letter shapes and
  // also avoids dividing by zero.
  return band.isEmpty() ? 1 : double(ink) / (band.width() * band.height());
}

// Two measurements of the item name, judged together. The defaults are the values furthest from
// Devanagari, no headline and solid ink, so a NameInk returned without measuring gives false from
// devanagari().
struct NameInk {
  double headline = 0;  // longest horizontal run / width of the item name
  double density = 1;
  // A Devanagari word: one unbroken headline over mostly open letter shapes.
  bool devanagari() const { return headline > 0.8 && density < 0.5; }
};

// The item name: the first line under the second rule of the rasterised receipt.
NameInk nameInk(const QByteArray& pdf) {
  const QImage page = rasterise(pdf, 203.2).convertToFormat(QImage::Format_ARGB32);
  // The item list lies between the second and the third rule, so fewer than three rules means the
  // name cannot be located and the defaults are returned.
  const QList<int> rules = ruleRows(page);
  if (rules.size() < 3)
    return {};
  // Starting 4 rows below the rule keeps the rule's own ink from being taken as the first text
  // line. With rules at 100, 200 and 300, rows 204 to 299 are searched.
  const QRect name = firstBand(page, rules[1] + 4, rules[2]);
  // A tiny mark must not be measured: a speck 3 dots wide and fully inked in one row would score a
  // headline share of 1.
  if (name.width() < 20)
    return {};
  return {headlineShare(page, name), inkDensity(page, name)};
}

}  // namespace

// Receipts are drawn in this process and then read back with the poppler tools, as page data, as
// text or as an image. The loaded fonts are state of the whole process, so the slots depend on
// their order: Qt Test runs them as declared, and the font failure test must come before the first
// successful render. Checks that need different fonts start this same program again in its child
// mode.
class TestReceipt : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    // The test runs with a fontconfig that knows no system fonts, so the
    // Devanagari on the page can only come from the shipped fallback font.
    QVERIFY2(!QFontDatabase::families().contains(QStringLiteral("Noto Sans Devanagari")),
             "system fonts are visible; FONTCONFIG_FILE is not isolating them");
    // Sets the folder for the tests that follow; the next one changes it for a moment and puts it
    // back.
    ReceiptFonts::setFolder(fontFolder());
  }

  // Runs before any receipt has loaded the fonts.
  void unreadableFontsFailAndAreTriedAgain() {
    QTemporaryDir empty;
    ReceiptFonts::setFolder(empty.path());
    // The bill is empty and renders without trouble two lines further down, so the exception can
    // only come from the font folder.
    QVERIFY_THROWS_EXCEPTION(ReceiptError, render(QJsonObject()));
    ReceiptFonts::setFolder(fontFolder());
    // Proves that a failed load is not remembered: the same process draws a receipt as soon as the
    // folder holds the fonts.
    QVERIFY(render(QJsonObject()).startsWith("%PDF"));
  }

  // The page is narrower than the paper: 48 mm on 58 mm paper and 72 mm on 80 mm paper. The last
  // two rows show that other paper widths fall into one of these two sizes instead of getting a
  // width of their own.
  void pageIsPaperWidthAndContentHeight_data() {
    QTest::addColumn<int>("paper");
    QTest::addColumn<double>("widthMm");
    QTest::newRow("58 mm") << 58 << 48.0;
    QTest::newRow("80 mm") << 80 << 72.0;
    QTest::newRow("57 mm counts as narrow") << 57 << 48.0;
    QTest::newRow("112 mm counts as wide") << 112 << 72.0;
  }
  void pageIsPaperWidthAndContentHeight() {
    QFETCH(int, paper);
    QFETCH(double, widthMm);
    const QJsonObject shop = obj(R"({"name":"Sharma Kirana","address":"12 MG Road","phone":"98100 00000"})");
    const QJsonObject small = obj(R"({"bill_no":87,"lines":[{"name":"Tea","qty":1,"price":10,"total":10}],"total":10})");
    // The big bill is a copy that differs in its lines alone, so the header, total and width stay
    // the same and the extra height belongs to the lines.
    QJsonObject big = small;
    QJsonArray lines;
    for (int i = 0; i < 30; ++i)
      lines.append(obj(R"({"name":"Tea","qty":1,"price":10,"total":10})"));
    big.insert(QStringLiteral("lines"), lines);

    const QString info = poppler(QStringLiteral("pdfinfo"), render(small, shop, paper));
    const QSizeF size = pdfinfoPageSize(info);
    // pdfinfo reports points, 72 to the inch: 48 mm is 48 * 72 / 25.4 = 136.06 points and 72 mm is
    // 204.09. One point of tolerance covers rounding.
    QVERIFY2(qAbs(size.width() - widthMm * 72 / 25.4) <= 1.0, qPrintable(info));
    QCOMPARE(pdfinfoField(info, QStringLiteral("Pages")), QStringLiteral("1"));
    // The document title is the bill number as text, although the bill holds it as a number.
    QCOMPARE(pdfinfoField(info, QStringLiteral("Title")), QStringLiteral("87"));

    // 29 more lines, each a bold name and a detail row, make the page taller by about their height.
    const QSizeF bigSize = pdfinfoPageSize(poppler(QStringLiteral("pdfinfo"), render(big, shop, paper)));
    QCOMPARE(bigSize.width(), size.width());
    const double perLine = (bigSize.height() - size.height()) / 29;
    const double base = receipt::baseSize(paper);
    // Two rows of text at the base size need more than 2 * base with their spacing. A value below
    // that means a row is missing or overlaps, and one above 3 * base means a row too many.
    QVERIFY2(perLine > 2 * base && perLine < 3 * base, qPrintable(QString::number(perLine)));
  }

  // The rows fix the order of precedence. A provisional reference wins over everything, then a
  // return, and "Tax invoice" needs both a GSTIN and a tax amount. The last row has a return, tax
  // and a GSTIN and still prints "Provisional receipt".
  void title_data() {
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QString>("shop");
    QTest::addColumn<bool>("provisional");
    QTest::addColumn<QString>("title");
    QTest::newRow("GSTIN, no tax") << R"({"total":10})" << R"({"gstin":"27ABCDE1234F1Z5"})" << false << "Bill";
    QTest::newRow("GSTIN and tax") << R"({"total":10,"tax":1.5})" << R"({"gstin":"27ABCDE1234F1Z5"})" << false
                                   << "Tax invoice";
    QTest::newRow("tax, no GSTIN") << R"({"total":10,"tax":1.5})" << "{}" << false << "Bill";
    QTest::newRow("return with tax") << R"({"is_return":true,"tax":1.5})" << R"({"gstin":"X"})" << false
                                     << "Credit note";
    QTest::newRow("provisional return") << R"({"is_return":true,"tax":2})" << R"({"gstin":"X"})" << true
                                        << "Provisional receipt";
  }
  void title() {
    QFETCH(QString, bill);
    QFETCH(QString, shop);
    QFETCH(bool, provisional);
    QFETCH(QString, title);
    const QString text = pageText(render(obj(bill.toUtf8()), obj(shop.toUtf8()), 80,
                                         provisional ? std::optional<QString>(QStringLiteral("7F3A0C")) : std::nullopt));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The title must be a whole line by itself, so "Bill" is not found in the "Bill No." row below
    // it.
    const int at = lines.indexOf(title);
    QVERIFY2(at >= 0, qPrintable(text));
    // The row under the title names the bill or the provisional reference.
    QVERIFY2(lines.value(at + 1).startsWith(provisional ? QStringLiteral("Ref. 7F3A0C") : QStringLiteral("Bill No.")),
             qPrintable(text));
  }

  // Entries in `present` must equal a whole printed line, while entries in `absent` must not occur
  // anywhere in the text, not even inside a line.
  void printedLines_data() {
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // The MRP is added in brackets when it is above the selling price, here 50 over 45; the amount
    // is 2 x 45 = 90.
    QTest::newRow("MRP above price") << R"({"lines":[{"name":"Soap","qty":2,"price":45,"mrp":50,"total":90}]})" << "{}"
                                     << QStringList{"Soap", "2 x 45.00 (MRP 50.00) 90.00"} << QStringList{"Free"};
    // The same price and MRP as above, but the free mark hides the MRP. The price still prints,
    // next to the line's own total of 0.
    QTest::newRow("free line hides MRP")
        << R"({"lines":[{"name":"Soap","qty":1,"price":45,"mrp":50,"total":0,"free":true}]})" << "{}"
        << QStringList{"Soap (Free)", "1 x 45.00 0.00"} << QStringList{"MRP"};
    // Numbers may arrive as text and are read as numbers. A payment of 0, or one that cannot be
    // read such as "x", leaves its row out without failing the receipt.
    QTest::newRow("text numbers") << R"({"lines":[{"name":"Rice","qty":"1.5","price":"60","total":"90"}],"pay":{"cash":"100","upi":0,"card":"x"}})"
                                  << "{}" << QStringList{"1.5 x 60.00 90.00", "Cash 100.00"}
                                  << QStringList{"UPI", "Card"};
    QTest::newRow("all payment modes") << R"({"pay":{"cash":1,"upi":2,"card":3,"credit":4}})" << "{}"
                                       << QStringList{"Cash 1.00", "UPI 2.00", "Card 3.00", "Credit (udhaar) 4.00"}
                                       << QStringList{};
    // An empty phone must also drop the separating dot, which is what the absent text checks.
    QTest::newRow("customer without phone") << R"({"customer":{"name":"Asha","phone":""}})" << "{}"
                                            << QStringList{"Asha"} << QStringList{"Asha ·"};
    QTest::newRow("customer with phone") << R"({"customer":{"name":"Asha","phone":"98100"}})" << "{}"
                                         << QStringList{"Asha · 98100"} << QStringList{};
    // A footer of nothing but spaces counts as missing, so the default closing line takes its
    // place.
    QTest::newRow("footer of spaces") << "{}" << R"({"footer":"   "})" << QStringList{"Thank you!"}
                                      << QStringList{};
    // Amounts are grouped the Indian way, the last three digits and then pairs: 1234567.5 prints
    // as 12,34,567.50. The currency text is put in front exactly as given, so the space after "Rs"
    // comes from the shop's own setting.
    QTest::newRow("shop footer and currency")
        << R"({"total":1234567.5,"savings":20})" << R"({"footer":"Visit again","currency":"Rs "})"
        << QStringList{"Visit again", "Total Rs 12,34,567.50", "You saved Rs 20.00"} << QStringList{"Thank you!"};
    // Midnight UTC prints as 05:30 Indian time on the same day. The address of spaces prints no
    // line, and on a sale the discount row reads "Discount", not the free gift wording used for
    // returns.
    QTest::newRow("discount, tax, shop lines")
        << R"({"discount":5,"tax":12.5,"total":100,"at":"2024-05-01T00:00:00Z","bill_no":"B-9"})"
        << R"({"name":"Sharma Kirana","address":"  ","phone":"98100 00000","gstin":"27AB"})"
        << QStringList{"Sharma Kirana", "98100 00000", "GSTIN 27AB", "Discount -5.00", "incl. GST 12.50",
                       "Total ₹100.00", "Bill No. B-9 01-05-2024 05:30", "Prices are inclusive of all taxes"}
        << QStringList{"Less: free gift"};
    // A return words the same fields differently: the discount becomes the free gift that was not
    // brought back, and the total becomes the refund, so "Total" must not appear at all.
    QTest::newRow("return") << R"({"is_return":true,"original_bill_no":41,"reason":"Torn pack","discount":3,"total":20})"
                            << "{}"
                            << QStringList{"Return of bill 41", "Reason: Torn pack", "Less: free gift not brought back",
                                           "Refund ₹20.00"}
                            << QStringList{"Total"};
    // Nothing else on this receipt prints a colon, so its absence anywhere in the text shows that
    // no clock time was printed.
    QTest::newRow("no time") << R"({"bill_no":5})" << "{}" << QStringList{"Bill No. 5"} << QStringList{":"};
  }
  void printedLines() {
    QFETCH(QString, bill);
    QFETCH(QString, shop);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    // Uses the default 58 mm paper, so the expected lines also have to fit the narrow page without
    // wrapping.
    const QString text = pageText(render(obj(bill.toUtf8()), obj(shop.toUtf8())));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& p : present)
      QVERIFY2(lines.contains(p), qPrintable(QStringLiteral("missing line '%1' in:\n%2").arg(p, text)));
    for (const QString& a : absent)
      QVERIFY2(!text.contains(a), qPrintable(QStringLiteral("unexpected '%1' in:\n%2").arg(a, text)));
  }

  // One text takes at most a few lines, its last one ending in "…": a name of 10,000
  // line separators makes a receipt about as long as a short name does.
  void aTextTakesBoundedLines_data() {
    // The value tells receiptWith which field gets the long text. For the shop rows the part after
    // "shop." is the key itself: "shop.address" sets "address".
    QTest::addColumn<QString>("where");
    QTest::newRow("product name") << "line";
    QTest::newRow("shop name") << "shop.name";
    QTest::newRow("shop address") << "shop.address";
    QTest::newRow("footer") << "shop.footer";
    QTest::newRow("customer name") << "customer";
    QTest::newRow("return reason") << "reason";
  }
  void aTextTakesBoundedLines() {
    QFETCH(QString, where);
    // Puts the text into one field and leaves the others short, so a change in height comes from
    // that field. The bill is a return because the reason is printed on returns.
    const auto receiptWith = [&where](const QString& text) {
      QJsonObject bill = obj(R"({"bill_no":3,"total":10,"is_return":true})");
      QJsonObject shop = obj(R"({"name":"Shop","address":"Road","footer":"Bye"})");
      QJsonObject line = obj(R"({"name":"Tea","qty":1,"price":10,"total":10})");
      if (where == QLatin1String("line"))
        line.insert(QStringLiteral("name"), text);
      else if (where.startsWith(QLatin1String("shop.")))
        shop.insert(where.mid(5), text);
      else if (where == QLatin1String("customer"))
        bill.insert(QStringLiteral("customer"), QJsonObject{{QStringLiteral("name"), text}});
      else
        bill.insert(QStringLiteral("reason"), text);
      // The line goes in last because the array takes a copy; a name set on `line` after this
      // would not reach the bill.
      bill.insert(QStringLiteral("lines"), QJsonArray{line});
      return render(bill, shop, 58);
    };
    QStringList parts;
    // 10,001 numbered parts give 10,000 separators between them, and the numbers show later
    // exactly which line was the last one kept.
    for (int i = 1; i <= 10001; ++i)
      parts << QStringLiteral("L%1").arg(i);
    const QByteArray hostile = receiptWith(parts.join(QChar::LineSeparator));
    const double plain = pdfinfoPageSize(poppler(QStringLiteral("pdfinfo"), receiptWith(QStringLiteral("L1")))).height();
    const double bounded = pdfinfoPageSize(poppler(QStringLiteral("pdfinfo"), hostile)).height();
    // Five more lines at most, each well under twice the largest text size.
    const double line = 2 * (receipt::baseSize(58) + 4);
    // The short receipt already holds the first line of the text, so at most kMaxLines - 1 lines
    // may be added to its height. The lower limit makes sure the long text did take more than one
    // line.
    QVERIFY2(bounded > plain && bounded <= plain + (ReceiptDoc::kMaxLines - 1) * line,
             qPrintable(QStringLiteral("%1 against %2").arg(bounded).arg(plain)));
    const QStringList lines = pageText(hostile).split(QLatin1Char('\n'));
    const QString last = QStringLiteral("L%1").arg(ReceiptDoc::kMaxLines);
    // The ellipsis must follow the last allowed part directly. The search is inside a line, not
    // for a whole one, because a field such as the reason prints a label in front of its text.
    QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(last + QChar(0x2026)); }),
             qPrintable(lines.join('\n')));
    // The part after the last allowed one must not be printed anywhere, which shows the rest was
    // cut and not just squeezed together.
    QVERIFY(!pageText(hostile).contains(QStringLiteral("L%1").arg(ReceiptDoc::kMaxLines + 1)));
  }

  // A long text without breaks wraps up to the same bound.
  void aLongWordWrapsUpToTheBound() {
    // 20,000 letters without a space offer no place to break, so the text has to be split inside
    // the word.
    const QJsonObject bill{{QStringLiteral("lines"), QJsonArray{QJsonObject{{QStringLiteral("name"), QString(20000, QLatin1Char('W'))},
                                                                             {QStringLiteral("qty"), 1}}}}};
    // The same bill with a one-letter name is the measure for the height of a single line.
    const QJsonObject plainBill{{QStringLiteral("lines"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("W")},
                                                                                  {QStringLiteral("qty"), 1}}}}};
    const double plain = pdfinfoPageSize(poppler(QStringLiteral("pdfinfo"), render(plainBill))).height();
    const double bounded = pdfinfoPageSize(poppler(QStringLiteral("pdfinfo"), render(bill))).height();
    QVERIFY2(bounded <= plain + (ReceiptDoc::kMaxLines - 1) * 2 * receipt::baseSize(58),
             qPrintable(QStringLiteral("%1 against %2").arg(bounded).arg(plain)));
    // The ellipsis shows that the text was cut at the bound, not that it happened to fit.
    QVERIFY(pageText(render(bill)).contains(QChar(0x2026)));
  }

  void provisionalReceiptHasItsNote() {
    // The note is searched as one string, so it has to print on a single line: a wrapped note
    // would have a line break inside it in pageText. That is why the wide paper is used.
    const QString text = pageText(render(QJsonObject(), {}, 80, QStringLiteral("7F3A0C")));
    QVERIFY2(text.contains(QStringLiteral("The bill number is given when this phone is back online.")), qPrintable(text));
    // Without a bill number the reference becomes the document title.
    QCOMPARE(pdfinfoField(poppler(QStringLiteral("pdfinfo"), render(QJsonObject(), {}, 80, QStringLiteral("7F3A0C"))),
                          QStringLiteral("Title")),
             QStringLiteral("7F3A0C"));
  }

  void labelsComeFromTheMapAndFallBackToTheKey() {
    // Just two labels are translated, so the receipt has to mix mapped texts with keys that print
    // as they are.
    receipt::Labels labels;
    labels.insert(QStringLiteral("Total"), QStringLiteral("Grand"));
    labels.insert(QStringLiteral("Cash"), QStringLiteral("Notes"));
    const QString text = pageText(render(obj(R"({"total":5,"pay":{"cash":5}})"), {}, 80, std::nullopt, labels));
    QVERIFY2(text.contains(QStringLiteral("Grand ₹5.00")) && text.contains(QStringLiteral("Notes 5.00")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Thank you!")), qPrintable(text));  // not in the map: the key itself
    // The count is fixed here on purpose of the check: a label added to or taken out of
    // labelKeys() fails this line until the number is changed with it.
    QCOMPARE(receipt::labelKeys().size(), 21);
  }

  // A part of the wrong JSON type fails the whole receipt, unlike a number sent as text, which
  // printedLines shows being read. In the last row the time is a number where a text is expected.
  void malformedBillFails_data() {
    QTest::addColumn<QString>("bill");
    QTest::newRow("lines not a list") << R"({"lines":{"name":"x"}})";
    QTest::newRow("line not an object") << R"({"lines":["Tea"]})";
    QTest::newRow("pay not an object") << R"({"pay":[1]})";
    QTest::newRow("customer not an object") << R"({"customer":"Asha"})";
    QTest::newRow("at not a text") << R"({"at":1700000000})";
  }
  void malformedBillFails() {
    QFETCH(QString, bill);
    QVERIFY_THROWS_EXCEPTION(ReceiptError, render(obj(bill.toUtf8())));
  }

  // A JSON null is treated like a missing key, so these four parts do not raise the errors of
  // malformedBillFails.
  void nullPartsCountAsMissing() {
    const QByteArray pdf = render(obj(R"({"lines":null,"pay":null,"customer":null,"at":null})"));
    QVERIFY(pdf.startsWith("%PDF"));
  }

  // A Hindi item name prints in Devanagari from the fallback font: on the
  // rasterised page the name hangs from one unbroken headline, as Devanagari
  // words do. The same receipt made in a process that has no Devanagari font
  // (its "fallback" is a copy of Roboto) prints no such headline.
  void devanagariItemNamePrints() {
    const QByteArray pdf = render(hindiBill(), {}, 80);
    // Shows which font the PDF uses; the headline check below then shows that it really draws the
    // letters.
    const QString fonts = poppler(QStringLiteral("pdffonts"), pdf);
    QVERIFY2(fonts.contains(QStringLiteral("NotoSansDevanagari")), qPrintable(fonts));
    const NameInk ink = nameInk(pdf);
    QVERIFY2(ink.devanagari(), qPrintable(QStringLiteral("headline %1, density %2").arg(ink.headline).arg(ink.density)));

    QTemporaryDir dir;
    // The child's folder holds all four font files under their usual names, so loading succeeds
    // there. What sits under the Devanagari names is Roboto, which has no Devanagari letters.
    for (const char* f : {"Roboto-Regular.ttf", "Roboto-Bold.ttf"})
      QVERIFY(QFile::copy(QDir(fontFolder()).filePath(QLatin1String(f)), dir.filePath(QLatin1String(f))));
    for (const char* f : {"NotoSansDevanagari-Regular.ttf", "NotoSansDevanagari-Bold.ttf"})
      QVERIFY(QFile::copy(QDir(fontFolder()).filePath(QStringLiteral("Roboto-Regular.ttf")), dir.filePath(QLatin1String(f))));
    const QString out = dir.filePath(QStringLiteral("bare.pdf"));
    QProcess child;
    // This process has already loaded the real fonts, so the receipt without them has to be drawn
    // in a new one. The three arguments and the program name make the four that main expects for
    // its child mode.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--render-hindi-bill"), out, dir.path()});
    // False both when the child could not be started and when it needs more than 30 seconds.
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QFile bare(out);
    QVERIFY(bare.open(QIODevice::ReadOnly));
    const NameInk bareInk = nameInk(bare.readAll());
    QVERIFY2(!bareInk.devanagari(),
             qPrintable(QStringLiteral("headline %1, density %2").arg(bareInk.headline).arg(bareInk.density)));
  }

  // The item name is bold: it prints with the bundled bold Devanagari face, not
  // with the regular one made bold (this process sees no installed fonts).
  void boldDevanagariUsesBundledBoldFace() {
    // A regular face thickened by the renderer would still be listed as Regular, so the name of
    // the bold face has to show up itself.
    const QString fonts = poppler(QStringLiteral("pdffonts"), render(hindiBill(), {}, 80));
    QVERIFY2(fonts.contains(QStringLiteral("NotoSansDevanagari-Bold")), qPrintable(fonts));
  }

  // Installed fonts named like the receipt's never stand in for the bundled faces:
  // with a "Roboto" and a "Noto Sans Devanagari" installed that are really Noto
  // Serif faces, the receipt prints with the bundled faces alone.
  void installedFontsOfTheSameFamilyAreNotUsed() {
    QTemporaryDir dir;
    const QString installed = dir.filePath(QStringLiteral("installed"));
    QVERIFY(QDir().mkpath(installed));
    // Each file keeps its serif letter shapes and gets the family name that a bundled font uses,
    // so a lookup by family name alone could pick either.
    const QList<QPair<QString, QString>> decoys{
        {QStringLiteral("NotoSerif-Regular.ttf"), QStringLiteral("Roboto")},
        {QStringLiteral("NotoSerif-Bold.ttf"), QStringLiteral("Roboto")},
        {QStringLiteral("NotoSerifDevanagari-Regular.ttf"), QStringLiteral("Noto Sans Devanagari")},
        {QStringLiteral("NotoSerifDevanagari-Bold.ttf"), QStringLiteral("Noto Sans Devanagari")}};
    for (const auto& [file, family] : decoys) {
      // The serif fonts come from the system's Noto package; where a file is missing the test
      // fails instead of being skipped.
      QFile source(QStringLiteral("/usr/share/fonts/truetype/noto/") + file);
      QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.fileName()));
      // withFamily gives an empty array for a font it cannot read, and the check below stops the
      // test before a useless decoy is written.
      const QByteArray decoy = sfnt::withFamily(source.readAll(), family);
      QFile out(QDir(installed).filePath(file));
      QVERIFY(!decoy.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(decoy) == decoy.size());
    }
    const QString conf = dir.filePath(QStringLiteral("fonts.conf"));
    QFile confFile(conf);
    QVERIFY(confFile.open(QIODevice::WriteOnly));
    // The configuration names the decoy folder alone, so no other installed font reaches the
    // child, and the cache goes into the temporary folder as well.
    confFile.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                       .arg(installed, dir.filePath(QStringLiteral("cache")))
                       .toUtf8());
    // Closing writes out the buffered text; the child would otherwise be able to read an
    // incomplete configuration.
    confFile.close();

    const QString out = dir.filePath(QStringLiteral("receipt.pdf"));
    QProcess child;
    // The child keeps the rest of the environment, such as the settings for the Qt platform, and
    // gets a different font configuration. It has to be set before start().
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
    child.setProcessEnvironment(env);
    // The child gets the real bundled fonts here, unlike in devanagariItemNamePrints; what differs
    // is the installed fonts around them.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--render-hindi-bill"), out, fontFolder()});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    // The child saw the installed families.
    const QString seen = QString::fromUtf8(child.readAllStandardOutput());
    // Guards against an empty success: if the decoys were not visible, the font checks below would
    // pass without testing anything. The child prints the list before it draws, and the line break
    // after each name keeps a longer family name such as "Roboto Mono" from matching.
    QVERIFY2(seen.contains(QStringLiteral("Roboto\n")) && seen.contains(QStringLiteral("Noto Sans Devanagari\n")),
             qPrintable(seen));
    QFile pdf(out);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QString fonts = poppler(QStringLiteral("pdffonts"), pdf.readAll());
    QVERIFY2(!fonts.contains(QStringLiteral("Serif")), qPrintable(fonts));
    for (const char* face : {"Roboto-Bold", "NotoSansDevanagari-Bold"})
      QVERIFY2(fonts.contains(QLatin1String(face)), qPrintable(fonts));
  }

  void testReceipt_data() {
    QTest::addColumn<int>("paper");
    QTest::addColumn<double>("widthMm");
    QTest::newRow("58") << 58 << 48.0;
    QTest::newRow("80") << 80 << 72.0;
  }
  void testReceipt() {
    QFETCH(int, paper);
    QFETCH(double, widthMm);
    // The test receipt is a coroutine and has to be waited for here, unlike the plain call in
    // render().
    const QByteArray pdf = QCoro::waitFor(receipt::testReceiptPdf(QStringLiteral("Sharma Kirana"), paper));
    const QSizeF size = pdfinfoPageSize(poppler(QStringLiteral("pdfinfo"), pdf));
    QVERIFY(qAbs(size.width() - widthMm * 72 / 25.4) <= 1.0);
    const QString text = pageText(pdf);
    // Each text must be a whole printed line, and the middle one also carries the paper width, so
    // both rows of the test expect a different line.
    for (const QString& line : {QStringLiteral("Sharma Kirana"), QStringLiteral("TALVEX Business · %1 mm").arg(paper),
                                QStringLiteral("OK")})
      QVERIFY2(text.split(QLatin1Char('\n')).contains(line), qPrintable(text));
    // The solid bar is a full-width block of ink on the page.
    const QImage page = rasterise(pdf, 203.2).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!ruleRows(page).isEmpty());
  }

  void provisionalBill() {
    // The three items mix the accepted forms: ids and amounts as numbers or as text, and a last
    // item without an MRP, a free mark or an entry in `names`.
    const QJsonObject payload = obj(R"({"items":[
        {"id":11,"quantity":2,"selling_price":45,"mrp":50,"is_free":false},
        {"id":"12","quantity":"1.5","selling_price":"10","mrp":10,"is_free":true},
        {"id":99,"quantity":1,"selling_price":5}],
      "discount":3,"payments":{"cash":100}})");
    // Names are looked up by the id as text, so the number 11 and the text "12" both find theirs,
    // while 99 has no entry and prints as "#99".
    const QJsonObject names = obj(R"({"11":{"name":"Soap"},"12":{"name":"दूध"}})");
    // 19800 seconds is 5 h 30 min, so 10:00 here is 04:30 UTC.
    const QDateTime madeAt(QDate(2026, 3, 1), QTime(10, 0), QTimeZone(19800));
    const QJsonObject customer = obj(R"({"name":"Asha","phone":"98100"})");
    const QJsonObject bill = receipt::provisionalBill(payload, names, madeAt, customer, 107, 4.5, 5);

    // The comparison is between moments, not texts: 04:30 with a "Z" equals 10:00 at +05:30. The
    // next line makes sure the stored form is the UTC one.
    QCOMPARE(QDateTime::fromString(bill.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs), madeAt);
    QVERIFY(bill.value(QStringLiteral("at")).toString().endsWith(QLatin1Char('Z')));
    QCOMPARE(bill.value(QStringLiteral("customer")).toObject(), customer);
    const QJsonArray lines = bill.value(QStringLiteral("lines")).toArray();
    QCOMPARE(lines.size(), 3);
    // Comparing the whole object also fails on an extra key, and it shows the renaming from the
    // payload: "quantity" becomes "qty" and "is_free" becomes "free".
    QCOMPARE(lines[0].toObject(), obj(R"({"name":"Soap","qty":2,"price":45,"mrp":50,"total":90,"free":false})"));
    QCOMPARE(lines[1].toObject().value(QStringLiteral("name")).toString(), QString::fromUtf8("दूध"));
    // The quantity is handed on as the text it came as, while the line total is calculated from
    // it: 1.5 x 10 = 15, also on a free line.
    QCOMPARE(lines[1].toObject().value(QStringLiteral("qty")), QJsonValue(QStringLiteral("1.5")));
    QCOMPARE(lines[1].toObject().value(QStringLiteral("total")).toDouble(), 15.0);
    QCOMPARE(lines[1].toObject().value(QStringLiteral("free")).toBool(), true);
    QCOMPARE(lines[2].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("#99"));
    QCOMPARE(bill.value(QStringLiteral("discount")).toDouble(), 3.0);
    QCOMPARE(bill.value(QStringLiteral("tax")).toDouble(), 4.5);
    QCOMPARE(bill.value(QStringLiteral("total")).toDouble(), 107.0);
    QCOMPARE(bill.value(QStringLiteral("savings")).toDouble(), 5.0);
    QCOMPARE(bill.value(QStringLiteral("pay")).toObject(), obj(R"({"cash":100})"));
    // Both keys have to be missing, not null or false: a bill made on the phone has no number yet
    // and is a sale.
    QVERIFY(!bill.contains(QStringLiteral("bill_no")) && !bill.contains(QStringLiteral("is_return")));
    // Without a customer the key is left out altogether.
    QVERIFY(!receipt::provisionalBill(payload, names, madeAt, std::nullopt, 0, 0, 0).contains(QStringLiteral("customer")));

    // It prints as a provisional receipt with the unknown product under its id.
    const QString text = pageText(render(bill, {}, 58, QStringLiteral("7F3A0C")));
    // Completes the round trip: the time stored as 04:30 UTC prints as 10:00 again.
    QVERIFY2(text.contains(QStringLiteral("#99")) && text.contains(QStringLiteral("Ref. 7F3A0C 01-03-2026 10:00")),
             qPrintable(text));
  }

  // Times are shown on the Indian clock whatever offset they came with: 20:00 UTC plus 5:30 is
  // 01:30 on the next day, and 10:00+05:30 stays 10:00. Text that is no time gives an empty
  // string, not an error.
  void when_data() {
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTC midnight") << "2024-05-01T00:00:00Z" << "01-05-2024 05:30";
    QTest::newRow("late UTC is the next day") << "2024-05-01T20:00:00Z" << "02-05-2024 01:30";
    QTest::newRow("offset") << "2024-05-01T10:00:00+05:30" << "01-05-2024 10:00";
    QTest::newRow("not a time") << "yesterday" << "";
    QTest::newRow("empty") << "" << "";
  }
  void when() {
    QFETCH(QString, iso);
    QFETCH(QString, shown);
    QCOMPARE(receipt::when(iso), shown);
  }
};

// Written out instead of using QTEST_MAIN because the program has two modes, and the child's
// arguments must not reach the test runner. Both modes need the application object first, since
// fonts are not available without it.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Child mode: the Hindi bill's receipt with the receipt fonts of another folder.
  if (argc == 4 && QByteArray(argv[1]) == "--render-hindi-bill") {
    ReceiptFonts::setFolder(QString::fromLocal8Bit(argv[3]));
    // The families this process sees, one a line, for the parent to check its set-up.
    QTextStream(stdout) << QFontDatabase::families().join(QLatin1Char('\n')) << '\n';
    QFile out(QString::fromLocal8Bit(argv[2]));
    // The families were printed before this call, so the list shows the installed fonts without
    // the receipt's own, which are loaded when a receipt is drawn.
    const QByteArray pdf = receipt::renderReceipt(hindiBill(), {}, {}, 80, std::nullopt);
    // The parent reads the exit code: 0 means the file was opened and took the whole PDF.
    return out.open(QIODevice::WriteOnly) && out.write(pdf) == pdf.size() ? 0 : 1;
  }
  TestReceipt test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_receipt.moc"
