/*
 * Runs the customer return from lookup to result. open() clears the form and fetches the bill,
 * changes to the choice go through changed(), which drops the old quote and starts a timer for
 * askQuote(), and send() posts the return once canSend() holds. The stateChanged signal drives the
 * view and, through syncRows(), the row models, so code that changes state must emit it.
 * Coroutines hold a QPointer to the screen and test it after each wait, since the screen may be
 * closed meanwhile; lookups and quotes also compare a sequence number to drop outdated answers.
 */
#include "screens/bills/return_screen.h"

#include "api/api.h"
#include "api/fetched.h"
#include "business_app.h"
#include "data/money.h"
#include "data/pending_bill.h"
#include "data/product.h"
#include "i18n/i18n.h"
#include "platform/clock.h"
#include "screens/bills/customer_return_fields.h"
#include "screens/bills/refund_view.h"
#include "screens/bills/return_bodies.h"
#include "ui/snack_bar.h"

#include <QTimer>

#include <algorithm>

namespace {

// QT_TR_NOOP just marks the text for translation; i18n::t() translates it at the time of use, in
// the language then set.
const char* const kOffline = QT_TR_NOOP("Could not reach TALVEX — check your internet connection.");

Clock* systemClock() {
  // Created on first use and kept until the program ends, so timers can rely on the pointer.
  static SystemClock clock;
  return &clock;
}

Query lookupQuery(const QString& code) { return Query{{QStringLiteral("code"), code}}; }

}  // namespace

using customer_return::field;
using customer_return::kDamaged;
using customer_return::kGood;
using customer_return::kOther;

ReturnScreen::ReturnScreen(QObject* parent) : QObject(parent) {
  // Without a running app both pointers stay null: quotes and sends then end as failures, and the
  // quote timer falls back to systemClock().
  if (BusinessApp* app = BusinessApp::instance()) {
    api_ = app->api();
    clock_ = app->platform().clock;
  }
  clientUid_ = bill_queue::newBillUid();
  i18n::retranslates(this, &ReturnScreen::stateChanged);
  // Connected before any view can bind to the screen. Qt calls slots in connection order, so the
  // row models are up to date when later listeners hear the signal.
  connect(this, &ReturnScreen::stateChanged, this, &ReturnScreen::syncRows);
  syncRows();
}

ReturnScreen::ReturnScreen(BusinessApp* app, std::optional<QString> billNo, QObject* parent) : QObject(parent) {
  if (app) {
    api_ = app->api();
    clock_ = app->platform().clock;
  }
  clientUid_ = bill_queue::newBillUid();
  i18n::retranslates(this, &ReturnScreen::stateChanged);
  connect(this, &ReturnScreen::stateChanged, this, &ReturnScreen::syncRows);
  syncRows();
  if (billNo)
    billNo_ = *billNo;
  // No QML engine completes an object made in C++, so this constructor does it itself, after
  // billNo_ is set.
  componentComplete();
}

ReturnScreen::~ReturnScreen() = default;

void ReturnScreen::syncRows() {
  lineModel_.setKeyField(QStringLiteral("key"));
  modeModel_.setKeyField(QStringLiteral("key"));
  waitingCardRows_.setValues(waitingCards());
  lineModel_.setValues(lineRows());
  modeModel_.setValues(modeRows());
}

void ReturnScreen::componentComplete() {
  // Lets the lookup start once, even if QML also completes an object whose constructor already
  // did.
  if (started_)
    return;
  started_ = true;
  if (billNo_.isEmpty())
    return;
  setCode(billNo_);
  // The lookup starts once the screen has been shown.
  QTimer::singleShot(0, this, [this] { auto run = open(billNo_); });
}

// An unknown key gets the store credit label too.
QString ReturnScreen::mode(const QString& key) {
  if (key == QLatin1String("cash"))
    return i18n::t("Cash");
  if (key == QLatin1String("upi"))
    return QStringLiteral("UPI");
  if (key == QLatin1String("card"))
    return i18n::t("Card");
  return i18n::t("Store credit");
}

void ReturnScreen::setBillNo(const QString& billNo) {
  if (started_ || billNo == billNo_)
    return;  // a screen looks up the bill it was opened with
  billNo_ = billNo;
  Q_EMIT billNoChanged();
}

void ReturnScreen::setCode(const QString& code) {
  if (code == code_)
    return;
  code_ = code;
  Q_EMIT codeChanged();
}

void ReturnScreen::setNote(const QString& note) {
  // A text of 250 characters is cut to its first 200; if those equal the current note, no signal
  // goes out.
  const QString cut = note.left(kNoteMax);
  if (cut == note_)
    return;
  note_ = cut;
  Q_EMIT noteChanged();
  Q_EMIT stateChanged();  // the send button follows the note
}

void ReturnScreen::setLateOk(bool ok) {
  if (ok == lateOk_)
    return;
  // The quote stays valid, because its body holds just the sale id and the items; the tick matters
  // to canSend() and the request.
  lateOk_ = ok;
  Q_EMIT stateChanged();
}

// ---- Reading the lookup ----

std::optional<QJsonObject> ReturnScreen::bill() const {
  const QJsonValue b = field(preview_, "bill");
  if (!b.isObject())
    return std::nullopt;
  return b.toObject();
}

// Before a lookup has answered, these are empty arrays, so loops over them simply do nothing.
QJsonArray ReturnScreen::lines() const { return field(preview_, "lines").toArray(); }
QJsonArray ReturnScreen::reasons() const { return field(preview_, "reasons").toArray(); }

std::optional<QJsonObject> ReturnScreen::lineOf(const QString& key) const {
  for (const QJsonValue& v : lines())
    if (Product::asText(v.toObject().value(QLatin1String("key"))) == key)
      return v.toObject();
  return std::nullopt;
}

bool ReturnScreen::chosen() const {
  return std::any_of(qtys_.cbegin(), qtys_.cend(), [](double q) { return q > 0; });
}

bool ReturnScreen::reasonOk() const {
  if (!reasonPick_)
    return false;
  // "other" says nothing by itself, so it needs a note that is more than blanks; with another
  // reason the note is optional.
  return *reasonPick_ != kOther || !note_.trimmed().isEmpty();
}

bool ReturnScreen::reasonDamaged() const {
  if (!reasonPick_)
    return false;
  // A picked reason that is not in the bill's list counts as not damaged.
  for (const QJsonValue& v : reasons()) {
    const QJsonObject r = v.toObject();
    if (Product::asText(r.value(QLatin1String("key"))) == *reasonPick_ && r.value(QLatin1String("damaged")) == QJsonValue(true))
      return true;
  }
  return false;
}

double ReturnScreen::limit() const { return money::toD(field(preview_, "limit")); }

QJsonArray ReturnScreen::items() const {
  QJsonArray out;
  for (const QString& key : qtyOrder_) {
    // A key stays in qtyOrder_ at quantity 0 and is skipped here. With A at 2 and B at 1, taking A
    // to 0 sends B alone; raising A again puts it back before B.
    const double q = qtys_.value(key);
    if (!(q > 0))
      continue;
    QJsonObject item;
    item.insert(QLatin1String("key"), key);
    item.insert(QLatin1String("qty"), q);
    item.insert(QLatin1String("condition"), conditions_.value(key, kGood));
    out.append(item);
  }
  return out;
}

// ---- Lookup ----

void ReturnScreen::find(const QString& text) { auto run = open(text); }

QCoro::Task<> ReturnScreen::open(QString text) {
  text = text.trimmed();
  if (text.isEmpty())
    co_return;
  // The form starts afresh; the field keeps its text.
  stopQuoteTimer();
  // Raising both counters makes answers still on their way for the previous bill fail their check,
  // so they cannot fill the cleared form.
  const quint64 seq = ++lookupSeq_;
  ++quoteSeq_;
  loading_ = true;
  error_.reset();
  preview_.reset();
  request_.reset();
  quote_.reset();
  quoteError_.reset();
  qtys_.clear();
  qtyOrder_.clear();
  conditions_.clear();
  reasonPick_.reset();
  refundMode_ = QString::fromUtf8("cash");
  lateOk_ = false;
  // The uid ties repeated sends to one return, so a new lookup must not reuse the old one.
  clientUid_ = bill_queue::newBillUid();
  if (!note_.isEmpty()) {
    note_.clear();
    Q_EMIT noteChanged();
  }
  Q_EMIT stateChanged();

  QPointer<ReturnScreen> self(this);
  Fetched got = co_await fetched::get(api_, QString::fromUtf8("/api/v1/store/returns/bill"),
                                       lookupQuery(text), i18n::t(kOffline));
  // An outdated lookup leaves loading_ alone, because the newer one still needs it and clears it
  // itself.
  if (!self || seq != lookupSeq_)
    co_return;  // closed, or a newer lookup took over
  if (got.answer)
    preview_ = std::move(got.answer);
  else
    error_ = got.failure;
  loading_ = false;
  Q_EMIT stateChanged();
}

// ---- The choice ----

void ReturnScreen::setQty(const QString& key, double quantity) {
  if (!qtys_.contains(key))
    qtyOrder_.append(key);
  qtys_.insert(key, quantity);
  // Sets a starting condition just for a line that has none, so changing the quantity keeps a
  // condition chosen by hand.
  if (!conditions_.contains(key))
    conditions_.insert(key, reasonDamaged() ? kDamaged : kGood);
  changed();
}

// Stops at 0: a quantity of 0.5 goes to 0, not to -0.5.
void ReturnScreen::minus(const QString& key) { setQty(key, std::max(qtys_.value(key) - 1, 0.0)); }

void ReturnScreen::plus(const QString& key) {
  const auto line = lineOf(key);
  const double left = line ? money::toD(line->value(QLatin1String("left"))) : 0;
  // The cap is what the bill still has left: with 2.5 left the steps are 1, 2, 2.5. A key not on
  // the bill has 0 left.
  setQty(key, std::min(qtys_.value(key) + 1, left));
}

void ReturnScreen::pickReason(const QString& key) {
  reasonPick_ = key;
  // Overwrites the condition of every line, chosen or not, including those set by hand;
  // setCondition() can change single lines afterwards. reasonPick_ must be set first, as
  // reasonDamaged() reads it.
  const QString condition = reasonDamaged() ? kDamaged : kGood;
  for (const QJsonValue& v : lines())
    conditions_.insert(Product::asText(v.toObject().value(QLatin1String("key"))), condition);
  changed();
}

void ReturnScreen::setCondition(const QString& key, const QString& condition) {
  // Anything but "damaged" is stored as "good", so no third value reaches the request.
  conditions_.insert(key, condition == kDamaged ? kDamaged : kGood);
  changed();
}

void ReturnScreen::pickMode(const QString& mode) {
  if (mode == refundMode_)
    return;
  refundMode_ = mode;
  Q_EMIT stateChanged();  // no new quote: the refund does not depend on the mode
}

// ---- The quote ----

void ReturnScreen::changed() {
  // A quote belongs to the choice it was asked for: any change drops it, and an answer
  // still on its way no longer applies, so only a quote of the current choice can be sent.
  stopQuoteTimer();
  ++quoteSeq_;
  quote_.reset();
  quoteError_.reset();
  if (chosen())
    startQuoteTimer();
  Q_EMIT stateChanged();
}

void ReturnScreen::startQuoteTimer() {
  // The tick carries its own generation, so one from a timer since stopped or replaced sees a
  // different number and does nothing.
  const quint64 gen = ++timerGen_;
  Clock* clock = clock_ ? clock_ : systemClock();
  QPointer<ReturnScreen> self(this);
  timer_ = clock->every(kQuoteWaitMs, [self, gen] {
    if (!self || gen != self->timerGen_ || !self->timer_)
      return;
    // One shot: the timer goes once this tick has returned.
    std::shared_ptr<PeriodicTimer> spent(self->timer_.release());
    // The empty callback exists to hold the last reference: deleting the timer right here would
    // destroy the function that is still running. Releasing timer_ also makes quoteWaiting() false
    // before the quote is asked for.
    QTimer::singleShot(0, [spent] {});
    auto run = self->askQuote();
  });
}

void ReturnScreen::stopQuoteTimer() {
  ++timerGen_;
  timer_.reset();
}

QCoro::Task<> ReturnScreen::askQuote() {
  const auto b = bill();
  if (!b)
    co_return;
  const quint64 seq = ++quoteSeq_;
  // The body is built before the wait, so it matches the choice that seq stands for; any later
  // change raises quoteSeq_ and voids the answer.
  const OrderedJsonObject body = return_bodies::quote(b->value(QLatin1String("id")), items());
  QPointer<ReturnScreen> self(this);
  Api* api = api_;
  std::optional<QJsonObject> answer;
  std::optional<QString> refused;
  try {
    if (!api)
      throw NoAnswer(QString::fromUtf8("no backend"));
    answer = co_await api->postJson(QString::fromUtf8("/api/v1/store/returns/preview"), body);
  } catch (const ApiException& e) {
    refused = i18n::t(e.message);
  } catch (...) {
  }
  if (!self || seq != quoteSeq_)
    co_return;  // closed, or a newer choice asked again
  // Three outcomes: a quote, a refusal with the backend's own message, or the offline text for
  // other failures. In the last case quote_ is already empty, since changed() dropped it before
  // the timer started.
  if (answer) {
    quote_ = std::move(answer);
    quoteError_.reset();
  } else if (refused) {
    quote_.reset();
    quoteError_ = refused;
  } else {
    quoteError_ = i18n::t(kOffline);
  }
  Q_EMIT stateChanged();
}

// ---- Sending ----

bool ReturnScreen::needsOwner() const { return field(quote_, "needs_owner") == QJsonValue(true); }

bool ReturnScreen::canSend() const {
  // Requiring quote_ also holds sending back while a new quote is pending, because changed()
  // clears it. A late bill needs the tick as well.
  return hasBill() && chosen() && reasonOk() && quote_.has_value() && (!late() || lateOk_) && !sending_;
}

void ReturnScreen::sendNow() { auto run = send(); }

QCoro::Task<> ReturnScreen::send() {
  if (!canSend())
    co_return;
  // Set before the first wait, so a second tap finds canSend() false and posts nothing.
  sending_ = true;
  Q_EMIT stateChanged();
  const QString pick = reasonPick_.value_or(QString());
  // "other" goes out as an empty reason_pick, with the trimmed note as the reason; a listed reason
  // sends its key and the note beside it.
  const OrderedJsonObject body = return_bodies::request(clientUid_, bill()->value(QLatin1String("id")), items(), refundMode_,
                                       pick == kOther ? QString() : pick, note_.trimmed(), lateOk_);
  QPointer<ReturnScreen> self(this);
  Api* api = api_;
  std::optional<QJsonObject> request;
  // Stays the message unless the backend refuses with its own, so an answer without a request
  // object shows it too.
  QString failure = i18n::t(kOffline);
  try {
    if (!api)
      throw NoAnswer(QString::fromUtf8("no backend"));
    const QJsonObject answer = co_await api->postJson(QString::fromUtf8("/api/v1/store/returns"), body);
    const QJsonValue r = answer.value(QLatin1String("request"));
    if (r.isObject())
      request = r.toObject();
  } catch (const ApiException& e) {
    failure = i18n::t(e.message);
  } catch (...) {
  }
  if (!self)
    co_return;
  // Storing the request is what switches the view from the form to the result.
  if (request)
    request_ = std::move(request);
  else
    snack::show(failure);  // the form, the choice and the uid stay for another try
  sending_ = false;
  Q_EMIT stateChanged();
}

void ReturnScreen::checkAgainNow() { auto run = checkAgain(); }

QCoro::Task<> ReturnScreen::checkAgain() {
  if (!request_)
    co_return;
  // Copied before the wait, because request_ may be cleared or replaced by the time the answer
  // comes.
  const QJsonValue id = request_->value(QLatin1String("id"));
  const QString path = return_bodies::requestPath(id);
  QPointer<ReturnScreen> self(this);
  Api* api = api_;
  std::optional<QJsonObject> request;
  try {
    if (api) {
      const QJsonObject answer = co_await api->get(path);
      const QJsonValue r = answer.value(QLatin1String("request"));
      if (r.isObject())
        request = r.toObject();
    }
  } catch (...) {
    // Nothing shows: the result stays as it was.
  }
  // Only onto the request it was asked for (not after "Another return").
  if (!self || !request || !self->request_ || self->request_->value(QLatin1String("id")) != id)
    co_return;
  request_ = std::move(request);
  Q_EMIT stateChanged();
}

void ReturnScreen::another() {
  stopQuoteTimer();
  // Voids a quote answer still on its way, which would otherwise fill quote_ again.
  ++quoteSeq_;
  request_.reset();
  // Without the lookup there is no bill, so canSend() is false. Quantities, reason and note remain
  // stored until the next open() clears them.
  preview_.reset();
  quote_.reset();
  setCode(QString());
  Q_EMIT stateChanged();
}

QString ReturnScreen::billViewPage() const { return refund_view::billViewFile(); }
