#pragma once

#include "utils/receipt.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

// The actions screens offer on a bill: print its receipt, share it as a PDF,
// print it at the shop's print station.
namespace print_bill {

// Shows a snack bar on the calling screen's host; taken before anything is awaited.
// An empty one means the app's snack bar.
using Snack = std::function<void(const QString&)>;

// The receipt's label texts in the current language.
receipt::Labels receiptLabels();

// The receipt PDF of a bill at the current paper width. Throws ReceiptError.
QCoro::Task<QByteArray> billPdf(QJsonObject bill, QJsonObject shop, std::optional<QString> provisionalRef);

// Prints the receipt on the chosen printer and tells the outcome.
QCoro::Task<> printBill(Snack snack, QJsonObject bill, QJsonObject shop,
                        std::optional<QString> provisionalRef = std::nullopt);

// Hands the receipt PDF to the share sheet. Failures are told; success is not.
QCoro::Task<> shareBill(Snack snack, QJsonObject bill, QJsonObject shop,
                        std::optional<QString> provisionalRef = std::nullopt);

// Asks the backend to print the bill at the print station and tells the outcome.
QCoro::Task<> printAtShop(Snack snack, qint64 billId);

// POSTs an empty body to a print-station path and gives the text to show:
// whether the station is open, the backend's refusal, or no answer.
QCoro::Task<QString> askStation(QString path);

// The print job name: the bill number, else the reference, else "Receipt".
QString jobName(const QJsonObject& bill, const std::optional<QString>& provisionalRef);
// The shared file's name, made only of the safe characters of the bill number
// (or of the reference): "87.pdf", "receipt-7F3A0C.pdf".
QString shareFileName(const QJsonObject& bill, const std::optional<QString>& provisionalRef);
// The private folder shared files are written to; removed when the process ends.
QString shareFolder();

}  // namespace print_bill
