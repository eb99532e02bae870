/*
 * Turns one payslip from the backend into a title, an attendance line and amount rows, and lists a
 * staff member's payslips so that one can be opened. The id has to be set before start(), which
 * runs load(); the answer lands in payslip_ or error_, and changed() then has the rows model build
 * its rows again. The list makes no request of its own: it reads the answer its MeScreen already
 * holds and hands an opened id back to that screen.
 */
#include "screens/staff/payslip_screen.h"

#include "api/api.h"
#include "api/api_call.h"
#include "api/api_exception.h"
#include "base/json_text.h"
#include "business_app.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "screens/staff/me_screen.h"

#include <QJsonArray>

namespace {

// A value that money::whole() does not accept within int's range gives 0, so the cast cannot
// overflow; monthYear() then shows "0" in place of a month's name.
int wholeNumber(const QJsonValue& v) {
  return int(money::whole(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()).value_or(0));
}

QString monthYear(const QJsonObject& o) {
  return me_screen::monthName(wholeNumber(o.value(QLatin1String("month")))) + QLatin1Char(' ') +
         json_text::of(o.value(QLatin1String("year")));
}

}  // namespace

PayslipScreen::PayslipScreen(QObject* parent) : PayslipScreen(BusinessApp::instance(), parent) {}

PayslipScreen::PayslipScreen(BusinessApp* app, QObject* parent) : QObject(parent), app_(app) {
  // Labels are translated while the rows are built, so a language change has to emit changed() to
  // have them built again.
  i18n::retranslates(this, &PayslipScreen::changed);
  rowsModel_.follow(this, &PayslipScreen::changed, [this] { return rows(); });
}

void PayslipScreen::setId(const QString& id) {
  if (id == id_)
    return;
  id_ = id;
  Q_EMIT changed();
}

QString PayslipScreen::i18n_error() const { return i18n::t(*error_); }

QString PayslipScreen::title() const {
  return payslip_ ? monthYear(*payslip_) : i18n::t(QStringLiteral("Payslip"));
}

QString PayslipScreen::name() const {
  return payslip_ ? json_text::of(payslip_->value(QLatin1String("name"))) : QString();
}

QString PayslipScreen::presentLine() const {
  if (!payslip_)
    return {};
  return i18n::t(QStringLiteral("Present")) + QLatin1Char(' ') +
         money::qtyText(money::toD(payslip_->value(QLatin1String("present_days")))) + QStringLiteral(" / ") +
         json_text::of(payslip_->value(QLatin1String("working_days"))) + QLatin1Char(' ') +
         i18n::t(QStringLiteral("days"));
}

// A zero amount gives no row unless it is big: "tds" at 0 is left out, while "gross_salary" at 0
// still shows. The minus only goes in front of the formatted text; the value itself is not
// negated.
std::optional<QVariantMap> PayslipScreen::row(const QString& key, const QString& label, bool big, bool minus) const {
  const double value = payslip_ ? money::toD(payslip_->value(key)) : 0.0;
  if (!big && value == 0)
    return std::nullopt;
  QVariantMap out;
  out.insert(QStringLiteral("key"), key);
  out.insert(QStringLiteral("label"), label);
  out.insert(QStringLiteral("amount"), (minus ? QStringLiteral("-") : QString()) + money::money(value));
  out.insert(QStringLiteral("big"), big);
  return out;
}

// The amounts, totals included, are shown as the backend sent them; nothing is added up here. Both
// dividers stay even when every deduction is 0 and left out.
QVariantList PayslipScreen::rows() const {
  QVariantList out;
  if (!payslip_)
    return out;
  const QVariantMap divider{{QStringLiteral("divider"), true}};
  auto add = [&](const char* key, const QString& label, bool big = false, bool minus = false) {
    if (auto r = row(QString::fromLatin1(key), label, big, minus))
      out << *r;
  };
  auto t = [](const char* s) { return i18n::t(QString::fromLatin1(s)); };
  add("basic_salary", t("Basic salary"));
  add("hra", t("House rent allowance"));
  add("other_allowances", t("Other allowances"));
  add("bonus", t("Bonus"));
  add("gross_salary", t("Gross salary"), true);
  out << divider;
  add("pf_employee", t("Provident fund"), false, true);
  add("esi_employee", QStringLiteral("ESI"), false, true);
  add("professional_tax", t("Professional tax"), false, true);
  add("tds", QStringLiteral("TDS"), false, true);
  add("advance_deduction", t("Advance taken"), false, true);
  add("other_deduction", t("Other deductions"), false, true);
  out << divider;
  add("net_salary", t("Net salary"), true);
  return out;
}

// Once a request is answered, either payslip_ or error_ is set, not both; a failure also drops a
// payslip loaded earlier.
QCoro::Task<> PayslipScreen::load() {
  if (!app_)
    co_return;
  QPointer<PayslipScreen> self(this);
  // An id that is no payslip's never reaches the backend (rows without one do not open).
  if (!json_text::idFromText(id_))
    co_return;
  const QString path = QString::fromLatin1(payslip_screen::kPayslipPath) + id_;
  // The page may close while the request runs, so self is checked before a member is touched.
  const ApiResult got = co_await api_call::get(app_->api(), path);
  if (!self)
    co_return;
  if (got.ok()) {
    payslip_ = got.answer.value(QLatin1String("payslip")).toObject();
    error_.reset();
  } else {
    payslip_.reset();
    error_ = got.refused() ? got.message : QString::fromUtf8(api_call::kOffline);
  }
  Q_EMIT changed();
}

// started_ is set even when load() turns the id down, so a later call does not try again with
// another id.
void PayslipScreen::start() {
  if (started_)
    return;
  started_ = true;
  auto run = load();
}

PayslipRows::PayslipRows(QObject* parent) : QObject(parent) {
  i18n::retranslates(this, &PayslipRows::changed);
  rowsModel_.follow(this, &PayslipRows::changed, [this] { return rows(); });
}

void PayslipRows::setScreen(MeScreen* screen) {
  if (screen_ == screen)
    return;
  if (screen_)
    disconnect(screen_, nullptr, this, nullptr);
  screen_ = screen;
  if (screen_)
    connect(screen_, &MeScreen::changed, this, &PayslipRows::changed);
  Q_EMIT changed();
}

QVariantList PayslipRows::rows() const {
  QVariantList out;
  if (!screen_ || !screen_->me())
    return out;
  const QJsonArray list =
      screen_->me()->value(QLatin1String("employee")).toObject().value(QLatin1String("payslips")).toArray();
  for (const QJsonValue& v : list) {
    if (out.size() == kShown)
      break;
    const QJsonObject o = v.toObject();
    QVariantMap row;
    row.insert(QStringLiteral("id"), json_text::idText(o.value(QLatin1String("id"))));
    row.insert(QStringLiteral("title"), monthYear(o));
    row.insert(QStringLiteral("net"), money::money(money::toD(o.value(QLatin1String("net")))));
    out << row;
  }
  return out;
}

// Makes the same id check as PayslipScreen::load(), so tapping a row whose id is empty does
// nothing.
void PayslipRows::open(const QString& id) {
  if (screen_ && json_text::idFromText(id))
    screen_->openPayslip(id);
}
