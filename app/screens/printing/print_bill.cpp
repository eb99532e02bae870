/*
 * Makes a bill's receipt PDF and sends it to a printer or the share service, or asks the backend
 * to print the bill at the shop. printBill() and shareBill() both get the PDF from pdfOrSnack(),
 * which has already told the user when it returns nothing, so they simply stop. Printing at the
 * shop makes no PDF here: askStation() posts the request and turns each expected outcome into one
 * text to show. Shared files go to one temporary folder that lives as long as the process.
 */
#include "screens/printing/print_bill.h"

#include "api/api.h"
#include "i18n/i18n.h"
#include "platform/running_app.h"
#include "services.h"
#include "ui/snack_bar.h"
#include "base/json_text.h"
#include "utils/printer.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

namespace print_bill {

namespace {

// These texts are built at program start, so they stay in the source language and go through
// i18n::t only when shown.
const QString kNotMade = QString::fromUtf8(QT_TR_NOOP("The receipt could not be made."));
const QString kNotShared = QString::fromUtf8(QT_TR_NOOP("Could not share the receipt."));
const QString kPdfType = QStringLiteral("application/pdf");
const QString kOffline = QString::fromUtf8(QT_TR_NOOP("Could not reach TALVEX — check your internet connection."));
const QString kShopOn = QString::fromUtf8(QT_TR_NOOP("Sent to the shop printer"));
const QString kShopOff = QString::fromUtf8(QT_TR_NOOP("Sent — the print station on the shop computer is off just now. It prints when the station is opened."));

// A bill number is a text or a number; true or false there names nothing.
QString text(const QJsonValue& v) { return v.isBool() ? QString() : json_text::of(v); }

// Letters, digits, '-' and '_' of ASCII only: nothing that could name another folder.
QString safePart(const QString& s) {
  // "INV/20-7" becomes "INV20-7". The result can be empty, and callers must then choose another
  // name.
  QString out;
  for (QChar c : s) {
    const char16_t u = c.unicode();
    // Compares code ranges because QChar's own letter and digit tests would also accept other
    // scripts.
    if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'-' || u == u'_')
      out.append(c);
    // Keeps the name to 64 characters at most, before any prefix or ending is added.
    if (out.size() >= 64)
      break;
  }
  return out;
}

// Renders the receipt, or tells the user why there is none.
QCoro::Task<std::optional<QByteArray>> pdfOrSnack(Snack snack, QJsonObject bill, QJsonObject shop,
                                                  std::optional<QString> ref) {
  std::optional<QByteArray> pdf;
  try {
    pdf = co_await billPdf(bill, shop, ref);
  } catch (const std::exception& e) {
    // The technical reason goes to the log; the user gets one general text below.
    qWarning("Receipt not made: %s", e.what());
    pdf.reset();
  }
  if (!pdf)
    snack(i18n::t(kNotMade));
  co_return pdf;
}

// The caller's host, else the app's snack bar.
Snack hostOr(Snack snack) {
  // Callers use the result without checking it, so an empty function must not get past this point.
  if (snack)
    return snack;
  return [](const QString& text) { ::snack::show(text); };
}

// Gives the full path of the written file, or an empty text when any step fails.
QString writeShared(const QString& name, const QByteArray& pdf) {
  const QString folder = shareFolder();
  if (folder.isEmpty())
    return {};
  const QString path = QDir(folder).filePath(name);
  // QSaveFile writes to a temporary file and puts it under the final name only at commit(), so a
  // half-written receipt never appears there. An earlier file of the same name is replaced.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
    return {};
  return path;
}

QString billPrintPath(qint64 billId) {
  return QStringLiteral("/api/v1/store/bill/") + QString::number(billId) + QStringLiteral("/print-at-shop");
}

}  // namespace

receipt::Labels receiptLabels() {
  receipt::Labels labels;
  // The key is itself the source text to translate, and it also indexes the result.
  for (const QString& key : receipt::labelKeys())
    labels.insert(key, i18n::t(key));
  return labels;
}

QCoro::Task<QByteArray> billPdf(QJsonObject bill, QJsonObject shop, std::optional<QString> provisionalRef) {
  PrinterSettings& s = printer::settings();
  // The settings must be loaded before paper() is read below, or the receipt could be laid out for
  // a width the user did not choose.
  co_await s.load();
  co_return co_await receipt::receiptPdf(bill, shop, receiptLabels(), s.paper(), provisionalRef);
}

QString jobName(const QJsonObject& bill, const std::optional<QString>& provisionalRef) {
  // The number is used unfiltered here because it is a job title and not a file name.
  const QString number = text(bill.value(QLatin1String("bill_no")));
  if (!number.isEmpty())
    return number;
  if (provisionalRef && !provisionalRef->isEmpty())
    return *provisionalRef;
  return QStringLiteral("Receipt");
}

QString shareFileName(const QJsonObject& bill, const std::optional<QString>& provisionalRef) {
  // A number made up only of dropped characters comes out empty and counts as missing, so the
  // reference is tried next. "A/102" gives "A102.pdf".
  const QString number = safePart(text(bill.value(QLatin1String("bill_no"))));
  if (!number.isEmpty())
    return number + QStringLiteral(".pdf");
  const QString ref = provisionalRef ? safePart(*provisionalRef) : QString();
  return ref.isEmpty() ? QStringLiteral("receipt.pdf") : QStringLiteral("receipt-") + ref + QStringLiteral(".pdf");
}

QString shareFolder() {
  // Created on the first call and reused for the life of the process, so a shared file stays in
  // place after shareBill() has returned.
  static QTemporaryDir* dir = [] {
    auto* d = new QTemporaryDir(QDir(QDir::tempPath()).filePath(QStringLiteral("tillora-share-XXXXXX")));
    return d;
  }();
  // The folder is held by a plain pointer, which nothing would delete at exit. This static's
  // destructor does, and deleting the QTemporaryDir removes the folder with its files.
  static struct Cleanup {
    ~Cleanup() { delete dir; }
  } cleanup;
  // An empty text means the folder could not be created; writeShared() passes that on as a failed
  // write.
  return dir->isValid() ? dir->path() : QString();
}

QCoro::Task<> printBill(Snack snack, QJsonObject bill, QJsonObject shop, std::optional<QString> provisionalRef) {
  snack = hostOr(snack);
  const std::optional<QByteArray> pdf = co_await pdfOrSnack(snack, bill, shop, provisionalRef);
  if (!pdf)
    co_return;
  const PrintResult result = co_await printer::printReceipt(*pdf, jobName(bill, provisionalRef));
  const QString message = result.snackText();
  if (!message.isEmpty())
    snack(message);
}

QCoro::Task<> shareBill(Snack snack, QJsonObject bill, QJsonObject shop, std::optional<QString> provisionalRef) {
  snack = hostOr(snack);
  const std::optional<QByteArray> pdf = co_await pdfOrSnack(snack, bill, shop, provisionalRef);
  if (!pdf)
    co_return;
  const QString path = writeShared(shareFileName(bill, provisionalRef), *pdf);
  // The cast is not checked at run time, so the service registered under kShare must be a
  // services::Share. A null service stays null and is handled below.
  auto* share = static_cast<services::Share*>(running_app::service(services::kShare));
  QString error = path.isEmpty() ? QString::fromUtf8("the file cannot be written") : QString();
  // The service is called only when the file was written; otherwise the write error is kept.
  if (error.isEmpty())
    error = share ? share->shareFile(path, kPdfType) : QString::fromUtf8("no share service");
  if (!error.isEmpty()) {
    qWarning("Receipt not shared: %s", qPrintable(error));
    snack(i18n::t(kNotShared));
  }
}

QCoro::Task<QString> askStation(QString path) {
  Api* api = running_app::api();
  if (!api)
    co_return i18n::t(kOffline);
  QJsonObject answer;
  // A refusal carries the backend's own message and is shown as such; other standard exceptions
  // count as no answer.
  std::optional<QString> refusal;
  bool noAnswer = false;
  try {
    answer = co_await api->postJson(path, QJsonObject());
  } catch (const ApiException& e) {
    refusal = e.message;
  } catch (const std::exception&) {
    noAnswer = true;
  }
  if (refusal)
    co_return i18n::t(*refusal);
  const QJsonValue station = answer.value(QLatin1String("station"));
  // A missing or null station is accepted and reads as off. A station of another type, such as a
  // text, is treated like no answer.
  if (noAnswer || (!station.isUndefined() && !station.isNull() && !station.isObject()))
    co_return i18n::t(kOffline);
  const QJsonValue online = station.toObject().value(QLatin1String("online"));
  // Only a JSON true counts as on; 1 or "true" gives the text for a closed station.
  co_return i18n::t(online.isBool() && online.toBool() ? kShopOn : kShopOff);
}

QCoro::Task<> printAtShop(Snack snack, qint64 billId) {
  snack = hostOr(snack);
  const QString message = co_await askStation(billPrintPath(billId));
  snack(message);
}

}  // namespace print_bill
