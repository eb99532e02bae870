/*
 * Drives the receipt printer page: choosing paper and printer, finding paired Bluetooth printers,
 * printing a test and showing the shop's print station. Paper width, chosen printer and the shop
 * switch are read from the shared printer settings, not copied here; the screen itself holds only
 * search results, the busy flag, the note and the last station answer. open() starts the settings
 * load, the search and the station request side by side, and each reports through changed().
 * Methods that wait hold a QPointer, since the page may close before they resume.
 */
#include "screens/printing/receipt_printer_screen.h"

#include "api/api.h"
#include "business_app.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "ui/snack_bar.h"
#include "screens/printing/print_bill.h"
#include "utils/printer.h"
#include "utils/receipt.h"

#include <QPointer>
#include <QVariantMap>

namespace {

// noteKey_ stores this source text and note() translates it on each read, so a note already on
// screen follows a language change.
const QString kBluetoothOff = QString::fromUtf8(QT_TR_NOOP("Bluetooth is off — switch it on, then tap Find printers."));
const QString kNotMade = QString::fromUtf8(QT_TR_NOOP("The receipt could not be made."));
const QString kStationPath = QStringLiteral("/api/v1/store/print-station");
const QString kStationTestPath = QStringLiteral("/api/v1/store/print-station/test");
const QString kTestJob = QStringLiteral("Test");
const QString kFallbackTitle = QStringLiteral("TALVEX Business");

// value is what the view hands back to pickPrinter(): a Bluetooth address, or an empty text for
// the system printer.
QVariantMap entry(const QString& title, const QString& subtitle, const QString& value, const QString& kind) {
  return {{QStringLiteral("title"), title},
          {QStringLiteral("subtitle"), subtitle},
          {QStringLiteral("value"), value},
          {QStringLiteral("kind"), kind}};
}

// Falls back to a fixed title when there is no app, no session or no business name, so the test
// receipt always has a heading.
QString testTitle() {
  auto* app = BusinessApp::instance();
  const QString name = app && app->session() ? app->session()->businessName() : QString();
  return name.isEmpty() ? kFallbackTitle : name;
}

}  // namespace

ReceiptPrinterScreen::ReceiptPrinterScreen(QObject* parent) : QObject(parent) {
  // Every change of the printer settings shows at once.
  connect(&printer::settings(), &PrinterSettings::changed, this, &ReceiptPrinterScreen::changed);
  i18n::retranslates(this, &ReceiptPrinterScreen::changed);
}

int ReceiptPrinterScreen::paper() const { return printer::settings().paper(); }

// An empty text means the system printer, matching the empty value of its entry.
QString ReceiptPrinterScreen::selected() const { return printer::settings().mac(); }

bool ReceiptPrinterScreen::shopAuto() const { return printer::settings().shopAuto(); }

QString ReceiptPrinterScreen::note() const { return noteKey_.isEmpty() ? QString() : i18n::t(noteKey_); }

// paired_ is unset until a first search ends, so no hint shows before that. With Bluetooth off,
// find() also stores an empty list; the note check keeps the pairing advice from showing beside
// that note.
bool ReceiptPrinterScreen::pairingHint() const { return paired_ && paired_->isEmpty() && noteKey_.isEmpty(); }

QVariantList ReceiptPrinterScreen::entries() const {
  const PrinterSettings& s = printer::settings();
  QVariantList list;
  list << entry(i18n::t("System printer"), i18n::t("The print dialog — USB, Wi-Fi or shared printers, or Save as PDF"),
                QString(), QStringLiteral("system"));
  // Tracks whether the chosen printer is among the paired ones, so it is listed once and not
  // twice.
  bool savedListed = false;
  for (const BluetoothDevice& d : paired_.value_or(QList<BluetoothDevice>())) {
    // A device without a name is listed by its address, so its title is not blank.
    list << entry(d.name.isEmpty() ? d.address : d.name, QStringLiteral("Bluetooth · ") + d.address, d.address,
                  QStringLiteral("bluetooth"));
    savedListed = savedListed || d.address == s.mac();
  }
  // A chosen printer that the search did not return still gets a row, so the current choice stays
  // visible. With two other devices paired, the list has four rows: system, both devices and the
  // saved one.
  if (!s.mac().isEmpty() && !savedListed)
    list << entry(s.name().isEmpty() ? s.mac() : s.name(), i18n::t("Saved printer (not found just now)"), s.mac(),
                  QStringLiteral("saved"));
  return list;
}

QString ReceiptPrinterScreen::stationState() const {
  // Stays "checking" until an answer with a station object has arrived; a failed request does not
  // change it.
  if (!station_)
    return QStringLiteral("checking");
  // Only a JSON true counts as on; a missing value or another type reads as off.
  const QJsonValue online = station_->value(QLatin1String("online"));
  return online.isBool() && online.toBool() ? QStringLiteral("on") : QStringLiteral("off");
}

QString ReceiptPrinterScreen::stationText() const {
  const QString state = stationState();
  if (state == QLatin1String("checking"))
    return i18n::t("Print station: checking…");
  if (state == QLatin1String("off"))
    return i18n::t("Print station is off — open it on the shop computer");
  // station_ surely holds a value here, because the state is "on" only when it does.
  const QJsonValue name = station_->value(QLatin1String("name"));
  QString text = i18n::t("Print station is on");
  // A name of blanks alone is left out, so the text does not end in a bare dash.
  if (name.isString() && !name.toString().trimmed().isEmpty())
    text += QStringLiteral(" — ") + name.toString();
  return text;
}

void ReceiptPrinterScreen::open() {
  QPointer<ReceiptPrinterScreen> self(this);
  // self is passed as a parameter because a coroutine copies its parameters into its own frame. A
  // capture would live in the lambda object, which is gone at the end of this statement while the
  // load may still be waiting.
  [](QPointer<ReceiptPrinterScreen> self) -> QCoro::Task<> {
    co_await printer::settings().load();
    if (self)
      Q_EMIT self->changed();
  }(self);
  // Neither call is awaited, so a slow station request does not hold up the printer list.
  find();
  station();
}

void ReceiptPrinterScreen::pickPaper(int paper) { choosePaper(paper); }

void ReceiptPrinterScreen::pickPrinter(const QString& value) { choosePrinter(value); }

void ReceiptPrinterScreen::switchShopAuto(bool on) { printer::settings().setShopAuto(on); }

QCoro::Task<> ReceiptPrinterScreen::choosePaper(int paper) {
  PrinterSettings& s = printer::settings();
  if (paper == s.paper())
    co_return;  // the selected segment: nothing changes
  // Only the paper is filled in; this change names no printer.
  PrinterSettings::Change change;
  change.paper = paper;
  co_await s.set(change);
}

QCoro::Task<> ReceiptPrinterScreen::choosePrinter(QString value) {
  PrinterSettings& s = printer::settings();
  if (value == s.mac())
    co_return;  // the selected entry: nothing changes
  // Stays empty for the system printer, whose value matches no paired device.
  QString name;
  for (const BluetoothDevice& d : paired_.value_or(QList<BluetoothDevice>()))
    if (d.address == value) {
      name = d.name;
      break;
    }
  // Address and name are set together, so the name of the previous printer cannot remain beside a
  // new address.
  PrinterSettings::Change change;
  change.mac = value;
  change.name = name;
  co_await s.set(change);
}

QCoro::Task<> ReceiptPrinterScreen::find() {
  QPointer<ReceiptPrinterScreen> self(this);
  // Set and announced before the first wait, so the page shows the search at once and an old note
  // disappears.
  busy_ = true;
  noteKey_.clear();
  Q_EMIT changed();
  const bool on = co_await printer::bluetoothOn();
  QList<BluetoothDevice> list;
  // Paired devices are asked for only when Bluetooth is on; otherwise the list stays empty.
  if (on)
    list = co_await printer::pairedPrinters();
  if (!self)
    co_return;
  busy_ = false;
  // Stored even when Bluetooth is off, which clears devices found earlier and marks the search as
  // done for pairingHint().
  paired_ = list;
  if (!on)
    noteKey_ = kBluetoothOff;
  Q_EMIT changed();
}

QCoro::Task<> ReceiptPrinterScreen::test() {
  QPointer<ReceiptPrinterScreen> self(this);
  // Read before anything is awaited, so the heading is the business name at the time of the tap.
  const QString title = testTitle();
  busy_ = true;
  Q_EMIT changed();
  std::optional<QByteArray> pdf;
  try {
    pdf = co_await receipt::testReceiptPdf(title, printer::settings().paper());
  } catch (const std::exception& e) {
    qWarning("Test receipt not made: %s", e.what());
    pdf.reset();
  }
  // Assumes failure; the print result replaces this text only when there is a PDF to print.
  QString message = i18n::t(kNotMade);
  if (pdf) {
    const PrintResult result = co_await printer::printReceipt(*pdf, kTestJob);
    message = result.snackText();
  }
  // busy_ belongs to the screen, so nothing below may run once it has been destroyed.
  if (!self)
    co_return;
  busy_ = false;
  Q_EMIT changed();
  if (!message.isEmpty())
    snack::show(message);
}

QCoro::Task<> ReceiptPrinterScreen::station() {
  QPointer<ReceiptPrinterScreen> self(this);
  auto* app = BusinessApp::instance();
  if (!app || !app->api())
    co_return;
  // Each request takes the next number. If request 1 answers after request 2 was sent, 1 no longer
  // equals stationAsk_ and its answer is dropped.
  const int ask = ++stationAsk_;
  QJsonObject answer;
  bool failed = false;
  try {
    answer = co_await app->api()->get(kStationPath);
  } catch (const std::exception&) {
    failed = true;
  }
  // A late answer never replaces a newer one.
  if (!self || failed || ask != stationAsk_)
    co_return;
  const QJsonValue station = answer.value(QLatin1String("station"));
  // An answer without a station object leaves the last known state on screen.
  if (!station.isObject())
    co_return;
  station_ = station.toObject();
  Q_EMIT changed();
}

QCoro::Task<> ReceiptPrinterScreen::shopTest() {
  QPointer<ReceiptPrinterScreen> self(this);
  // askStation() gives a text for a refusal or a lost connection as well, so those cases need no
  // handling here.
  const QString message = co_await print_bill::askStation(kStationTestPath);
  // The app's snack bar outlives the screen: the outcome is told either way.
  snack::show(message);
  // Asks for the state again after the test, so the station line reflects what the backend now
  // reports.
  if (self)
    station();
}
