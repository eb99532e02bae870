/*
 * Draws a bill held as JSON onto a roll-wide page and returns the PDF bytes. renderReceipt() first
 * lets check() reject parts of the wrong kind, then adds rows to a ReceiptDoc from top to bottom,
 * so the order of its statements is the order on paper. provisionalBill() builds the same JSON
 * shape from a sale that has no bill number yet, so both kinds of bill share one layout. The
 * labels come from the caller's map, and the bill's totals are printed as given, not worked out
 * again.
 */
#include "utils/receipt.h"

#include "data/india_time.h"
#include "data/money.h"
#include "base/json_text.h"

#include <QJsonArray>

namespace receipt {

namespace {

// A point is 1/72 inch and an inch is 25.4 mm.
constexpr double kPtPerMm = 72.0 / 25.4;

// These English texts are both the keys of the label map and the fallback when the map lacks one,
// so changing a text here also changes its key.
const QString kProvisional = QString::fromUtf8(QT_TR_NOOP("Provisional receipt"));
const QString kTaxInvoice = QString::fromUtf8(QT_TR_NOOP("Tax invoice"));
const QString kBill = QString::fromUtf8(QT_TR_NOOP("Bill"));
const QString kRef = QString::fromUtf8(QT_TR_NOOP("Ref."));
const QString kBillNo = QString::fromUtf8(QT_TR_NOOP("Bill No."));
const QString kFree = QString::fromUtf8(QT_TR_NOOP("Free"));
const QString kDiscount = QString::fromUtf8(QT_TR_NOOP("Discount"));
const QString kInclGst = QString::fromUtf8(QT_TR_NOOP("incl. GST"));
const QString kTotal = QString::fromUtf8(QT_TR_NOOP("Total"));
const QString kCash = QString::fromUtf8(QT_TR_NOOP("Cash"));
const QString kCard = QString::fromUtf8(QT_TR_NOOP("Card"));
const QString kCredit = QString::fromUtf8(QT_TR_NOOP("Credit (udhaar)"));
const QString kYouSaved = QString::fromUtf8(QT_TR_NOOP("You saved"));
const QString kOfflineNote = QString::fromUtf8(QT_TR_NOOP("The bill number is given when this phone is back online."));
const QString kThanks = QString::fromUtf8(QT_TR_NOOP("Thank you!"));
const QString kInclusive = QString::fromUtf8(QT_TR_NOOP("Prices are inclusive of all taxes"));
const QString kCreditNote = QString::fromUtf8(QT_TR_NOOP("Credit note"));
const QString kReturnOf = QString::fromUtf8(QT_TR_NOOP("Return of bill"));
const QString kReason = QString::fromUtf8(QT_TR_NOOP("Reason"));
const QString kRefund = QString::fromUtf8(QT_TR_NOOP("Refund"));
const QString kGiftNote = QString::fromUtf8(QT_TR_NOOP("Less: free gift not brought back"));


// A null value counts as absent, the same as a missing key.
bool present(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  return !v.isUndefined() && !v.isNull();
}

bool hasText(const QString& s) { return !s.trimmed().isEmpty(); }

QString amount(double x) { return money::money(x, QString()); }

// Rejects a bill whose parts are of the wrong kind before anything is drawn.
void check(const QJsonObject& bill) {
  // Only a part that is there can be wrong: "pay": null passes, "pay": [] throws. The layout can
  // then convert the parts without testing them again.
  const auto wrong = [&](const char* key, bool ok) {
    if (present(bill, QLatin1String(key)) && !ok)
      throw ReceiptError(std::string("The bill's \"") + key + "\" is not of the expected kind.");
  };
  wrong("lines", bill.value(QLatin1String("lines")).isArray());
  wrong("pay", bill.value(QLatin1String("pay")).isObject());
  wrong("customer", bill.value(QLatin1String("customer")).isObject());
  wrong("at", bill.value(QLatin1String("at")).isString());
  // A bill without lines passes, since a missing array reads as an empty one.
  for (const QJsonValue& line : bill.value(QLatin1String("lines")).toArray())
    if (!line.isObject())
      throw ReceiptError("A bill line is not an object.");
}

}  // namespace

// Holds every key that renderReceipt() looks up. A label added there belongs here too, so that a
// map built from this list covers it.
const QStringList& labelKeys() {
  static const QStringList keys{kProvisional, kTaxInvoice, kBill,    kRef,       kBillNo,      kFree,     kDiscount,
                                kInclGst,     kTotal,      kCash,    kCard,      kCredit,      kYouSaved, kOfflineNote,
                                kThanks,      kInclusive,  kCreditNote, kReturnOf, kReason,    kRefund,   kGiftNote};
  return keys;
}

// The printable width, not the paper's: 48 mm is about 136.06 points and 72 mm about 204.09.
// pdfToEscPosNow() assumes the same widths, and a wider page would lose its right edge because
// only the paper's dots are sent.
double pageWidthPt(int paper) { return (paper >= 80 ? 72 : 48) * kPtPerMm; }

double baseSize(int paper) { return paper >= 80 ? 9 : 7.6; }

// Gives empty text when the time cannot be read, so the receipt still prints, with the number
// alone on that row.
QString when(const QString& iso) {
  const auto t = india_time::istOf(iso);
  return t ? t->toString(QStringLiteral("dd-MM-yyyy HH:mm")) : QString();
}

QByteArray renderReceipt(const QJsonObject& bill, const QJsonObject& shop, const Labels& labels, int paper,
                         const std::optional<QString>& provisionalRef) {
  check(bill);
  // A label missing from the map prints as its English key.
  const auto L = [&labels](const QString& key) { return labels.value(key, key); };
  const double b = baseSize(paper);
  using Align = ReceiptDoc::Align;
  using Style = ReceiptDoc::Style;
  const Style normal{b, false};
  const Style bold{b, true};

  const bool isReturn = bill.value(QLatin1String("is_return")).toBool(false);
  const QString gstin = json_text::of(shop.value(QLatin1String("gstin")));
  const double discount = money::toD(bill.value(QLatin1String("discount")));
  const double tax = money::toD(bill.value(QLatin1String("tax")));
  const double total = money::toD(bill.value(QLatin1String("total")));
  const double savings = money::toD(bill.value(QLatin1String("savings")));
  QString currency = json_text::of(shop.value(QLatin1String("currency")));
  if (currency.isEmpty())
    currency = money::kRupee;
  const QString billNo = json_text::of(bill.value(QLatin1String("bill_no")));

  ReceiptDoc doc(ReceiptFonts::get(), pageWidthPt(paper), QMarginsF(2, 4, 2, 8));

  doc.text(json_text::of(shop.value(QLatin1String("name"))), {b + 4, true}, Align::Centre);
  for (const char* key : {"address", "phone"}) {
    const QString value = json_text::of(shop.value(QLatin1String(key)));
    if (hasText(value))
      doc.text(value, normal, Align::Centre);
  }
  if (!gstin.isEmpty())
    doc.text(QStringLiteral("GSTIN ") + gstin, bold, Align::Centre);
  doc.rule();

  QString title;
  // The order decides: a provisional reference wins over a return, and a return over a tax
  // invoice. A tax invoice needs both a GSTIN and tax above zero, so a taxed bill from a shop
  // without a GSTIN is titled as a plain bill.
  if (provisionalRef)
    title = L(kProvisional);
  else if (isReturn)
    title = L(kCreditNote);
  else if (!gstin.isEmpty() && tax > 0)
    title = L(kTaxInvoice);
  else
    title = L(kBill);
  doc.text(title, {b + 1, true}, Align::Centre);
  const QString number = provisionalRef ? L(kRef) + QLatin1Char(' ') + *provisionalRef
                                        : L(kBillNo) + QLatin1Char(' ') + billNo;
  // check() has made sure that a time, if there is one, is a string; a missing one leaves the
  // right side empty.
  doc.pair(number, when(bill.value(QLatin1String("at")).toString()), normal);

  if (isReturn) {
    if (present(bill, QStringLiteral("original_bill_no")))
      doc.text(L(kReturnOf) + QLatin1Char(' ') + json_text::of(bill.value(QLatin1String("original_bill_no"))), normal,
               Align::Left);
    const QString reason = json_text::of(bill.value(QLatin1String("reason")));
    if (!reason.isEmpty())
      doc.text(L(kReason) + QStringLiteral(": ") + reason, normal, Align::Left);
  }
  if (present(bill, QStringLiteral("customer"))) {
    const QJsonObject customer = bill.value(QLatin1String("customer")).toObject();
    QString who = json_text::of(customer.value(QLatin1String("name")));
    const QString phone = json_text::of(customer.value(QLatin1String("phone")));
    if (!phone.isEmpty())
      who += QStringLiteral(" · ") + phone;
    doc.text(who, bold, Align::Left);
  }
  doc.rule();

  for (const QJsonValue& v : bill.value(QLatin1String("lines")).toArray()) {
    const QJsonObject line = v.toObject();
    const bool free = line.value(QLatin1String("free")).toBool(false);
    QString name = json_text::of(line.value(QLatin1String("name")));
    if (free)
      name += QStringLiteral(" (") + L(kFree) + QLatin1Char(')');
    doc.text(name, bold, Align::Left);
    const double price = money::toD(line.value(QLatin1String("price")));
    const double mrp = money::toD(line.value(QLatin1String("mrp")));
    QString detail = QStringLiteral("  ") + money::qtyText(money::toD(line.value(QLatin1String("qty")))) +
                     QStringLiteral(" x ") + amount(price);
    // The MRP is shown only when the customer pays less than it: at price 90 and MRP 100 it
    // appears, at 100 and 100 it does not. A free line leaves it out, as its name already says it
    // is free.
    if (mrp > price && !free)
      detail += QStringLiteral("  (MRP ") + amount(mrp) + QLatin1Char(')');
    // The line total is the bill's own figure, not quantity times price.
    doc.pair(detail, amount(money::toD(line.value(QLatin1String("total")))), normal);
  }
  doc.rule();

  // Discount and tax rows appear only above zero, while the total below is printed even when it is
  // zero.
  if (discount > 0)
    doc.pair(L(kDiscount), QLatin1Char('-') + amount(discount), normal);
  if (tax > 0)
    doc.pair(L(kInclGst), amount(tax), normal);
  // On a return the discount is what was held back for a gift the customer kept, so this note
  // explains the discount row above.
  if (isReturn && discount > 0)
    doc.text(L(kGiftNote), {b - 1, false}, Align::Left);
  doc.pair(isReturn ? L(kRefund) : L(kTotal), money::money(total, currency), {b + 3, true});

  const QJsonObject pay = bill.value(QLatin1String("pay")).toObject();
  // Fixes the order of the payment rows. A bill split into cash 100 and UPI 50 gets two rows, and
  // modes with nothing paid get none.
  const std::pair<const char*, QString> modes[] = {
      {"cash", L(kCash)}, {"upi", QStringLiteral("UPI")}, {"card", L(kCard)}, {"credit", L(kCredit)}};
  for (const auto& [key, label] : modes) {
    const double paid = money::toD(pay.value(QLatin1String(key)));
    if (paid > 0)
      doc.pair(label, amount(paid), normal);
  }
  if (savings > 0) {
    doc.rule();
    doc.text(L(kYouSaved) + QLatin1Char(' ') + money::money(savings, currency), bold, Align::Centre);
  }
  if (provisionalRef) {
    doc.rule();
    doc.text(L(kOfflineNote), {b - 1, false}, Align::Centre);
  }
  doc.rule();
  const QString footer = json_text::of(shop.value(QLatin1String("footer")));
  // A footer of spaces only counts as none and gives way to the thanks.
  doc.text(hasText(footer) ? footer : L(kThanks), bold, Align::Centre);
  doc.text(L(kInclusive), {b - 1.5, false}, Align::Centre);

  // The PDF is named by the bill number, else by the provisional reference, else by nothing.
  return doc.pdf(!billNo.isEmpty() ? billNo : provisionalRef.value_or(QString()));
}

// The drawing runs without suspending, so it occupies the calling thread; a ReceiptError reaches
// the caller when the task is awaited.
QCoro::Task<QByteArray> receiptPdf(QJsonObject bill, QJsonObject shop, Labels labels, int paper,
                                   std::optional<QString> provisionalRef) {
  co_return renderReceipt(bill, shop, labels, paper, provisionalRef);
}

// Renames the sale's fields to those renderReceipt() reads: quantity to qty, selling_price to
// price, payments to pay. It sets no bill number, so the caller passes the reference to
// renderReceipt() separately.
QJsonObject provisionalBill(const QJsonObject& payload, const QJsonObject& names, const QDateTime& madeAt,
                            const std::optional<QJsonObject>& customer, double total, double tax, double savings) {
  QJsonObject bill;
  // Stored in UTC; when() turns it into the local time that is printed.
  bill.insert(QStringLiteral("at"), madeAt.toUTC().toString(Qt::ISODateWithMs));
  if (customer)
    bill.insert(QStringLiteral("customer"), *customer);
  QJsonArray lines;
  for (const QJsonValue& v : payload.value(QLatin1String("items")).toArray()) {
    const QJsonObject item = v.toObject();
    const QString id = json_text::of(item.value(QLatin1String("id")));
    // An item with no known name prints as its id, for example "#42".
    const QJsonValue known = names.value(id).toObject().value(QLatin1String("name"));
    QJsonObject line;
    line.insert(QStringLiteral("name"), known.isString() ? known.toString() : QStringLiteral("#") + id);
    line.insert(QStringLiteral("qty"), item.value(QLatin1String("quantity")));
    line.insert(QStringLiteral("price"), item.value(QLatin1String("selling_price")));
    line.insert(QStringLiteral("mrp"), item.value(QLatin1String("mrp")));
    // The payload's items are given no total here, so it is worked out: 2 at 45 gives 90.
    line.insert(QStringLiteral("total"), money::toD(item.value(QLatin1String("quantity"))) *
                                             money::toD(item.value(QLatin1String("selling_price"))));
    line.insert(QStringLiteral("free"), item.value(QLatin1String("is_free")).toBool(false));
    lines.append(line);
  }
  bill.insert(QStringLiteral("lines"), lines);
  // A sale without a discount leaves the key out, because inserting an undefined value adds
  // nothing; it then reads as no discount.
  bill.insert(QStringLiteral("discount"), payload.value(QLatin1String("discount")));
  bill.insert(QStringLiteral("tax"), tax);
  // Total, tax and savings are the caller's figures and are not checked against the lines.
  bill.insert(QStringLiteral("total"), total);
  bill.insert(QStringLiteral("pay"), payload.value(QLatin1String("payments")));
  bill.insert(QStringLiteral("savings"), savings);
  return bill;
}

// Needs no bill or shop. The rupee sign, the Hindi words and the bar show on one print whether
// fonts and graphics come out on this paper.
QByteArray renderTestReceipt(const QString& title, int paper) {
  using Align = ReceiptDoc::Align;
  ReceiptDoc doc(ReceiptFonts::get(), pageWidthPt(paper), QMarginsF(4, 4, 4, 4));
  doc.text(title, {12, true}, Align::Centre);
  doc.text(QStringLiteral("TALVEX Business · ") + QString::number(paper) + QStringLiteral(" mm"), {9, false},
           Align::Centre);
  doc.text(QStringLiteral("₹ 1,234.50 · दुकान का बिल"), {9, false}, Align::Centre);
  doc.space(4);
  doc.bar(6);
  doc.space(4);
  doc.text(QStringLiteral("OK"), {14, true}, Align::Centre);
  return doc.pdf(QString());
}

QCoro::Task<QByteArray> testReceiptPdf(QString title, int paper) { co_return renderTestReceipt(title, paper); }

}  // namespace receipt
