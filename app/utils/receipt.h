#pragma once

#include "utils/receipt_doc.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The receipt of a bill as a one-page PDF, 48 mm wide for 58 mm paper and
// 72 mm for 80 mm paper, as tall as its content.
namespace receipt {

// Label key (English text) -> the text printed for it.
using Labels = QHash<QString, QString>;

// The 21 label keys, in the order of the receipt's label table.
const QStringList& labelKeys();

// Page width in points for a paper width in millimetres (below 80: narrow).
double pageWidthPt(int paper);
// Base text size for a paper width.
double baseSize(int paper);

// The receipt of a bill (the backend's bill object or a provisional bill) for
// the shop (the session's business). With a reference it is a provisional
// receipt. Fails with ReceiptError on a malformed bill or unreadable fonts.
QCoro::Task<QByteArray> receiptPdf(QJsonObject bill, QJsonObject shop, Labels labels, int paper,
                                   std::optional<QString> provisionalRef);
// The same, drawn at once.
QByteArray renderReceipt(const QJsonObject& bill, const QJsonObject& shop, const Labels& labels, int paper,
                         const std::optional<QString>& provisionalRef);

// The receipt bill of a sale the backend has not accepted yet, from the sale
// JSON ("items", "discount", "payments"); `names` maps a product id (as text)
// to an object whose "name" is the product's name.
QJsonObject provisionalBill(const QJsonObject& payload, const QJsonObject& names, const QDateTime& madeAt,
                            const std::optional<QJsonObject>& customer, double total, double tax, double savings);

// An ISO-8601 time as "DD-MM-YYYY HH:MM" in India time; empty when it does not parse.
QString when(const QString& text);

// The printer check page of the receipt-printer screen.
QCoro::Task<QByteArray> testReceiptPdf(QString title, int paper);
QByteArray renderTestReceipt(const QString& title, int paper);

}  // namespace receipt
