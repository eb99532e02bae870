/*
 * Fetches the waiting and recent return requests, turns them into cards and carries out the
 * owner's decisions and limit changes. load() puts an answer into data_ or a failure into error_
 * and emits changed(), on which syncRows() rebuilds both row models from data_ and busy_. decide()
 * asks first, marks the request busy, posts the decision and reloads, so the cards show the
 * backend's result rather than a local guess. The coroutines outlive the calls that start them, so
 * they hold a QPointer to the screen and check it after waiting, before they touch a member.
 */
#include "screens/bills/returns_screen.h"

#include "api/api.h"
#include "api/api_call.h"
#include "base/json_text.h"
#include "base/json_writer.h"
#include "business_app.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "screens/bills/bills_screen.h"
#include "screens/bills/refund_view.h"
#include "screens/bills/return_screen.h"
#include "ui/ask_dialogs.h"
#include "ui/snack_bar.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>

namespace {

QString requestPath(qint64 id) { return QStringLiteral("/api/v1/store/returns/requests/") + QString::number(id); }

// An unset note leaves the key out of the body, as for an approval; a note that is set but empty
// is still sent.
QJsonObject decisionBody(const QString& action, const std::optional<QString>& note) {
  QJsonObject body;
  body.insert(QLatin1String("action"), action);
  if (note)
    body.insert(QLatin1String("note"), *note);
  return body;
}

// The limit goes as a decimal amount: 2000 is sent as 2000.0.
OrderedJsonObject limitBody(double limit) {
  OrderedJsonObject body;
  body.add("limit", json_writer::decimal(limit));
  return body;
}

// What the backend made of a decision, by the request's status as it now stands.
QString decisionText(const QJsonObject& request) {
  const QString status = json_text::of(request.value(QLatin1String("status")));
  if (status == QLatin1String("done"))
    return i18n::t("Credit note") + QLatin1Char(' ') + json_text::of(request.value(QLatin1String("return_no")));
  if (status == QLatin1String("rejected"))
    return i18n::t("Rejected");
  // An empty status is told as still waiting, so the user does not hear of a decision the backend
  // did not report.
  if (status.isEmpty() || status == QLatin1String("waiting"))
    return i18n::t("Still waiting for approval");
  return status;  // a status without a label shows as it came
}

ask::NumberOptions limitOptions() {
  ask::NumberOptions options;
  options.label = QStringLiteral("₹");  // stays as it is in every language
  options.helper = i18n::t("Above this refund a cashier's return waits for you. 0 = every one waits.");
  return options;
}


}  // namespace

ReturnsScreen::ReturnsScreen(QObject* parent) : ReturnsScreen(BusinessApp::instance(), parent) {}

// Connects syncRows() before the first reload(), so the change that load() reports reaches the row
// models. Without an app, api_ stays null.
ReturnsScreen::ReturnsScreen(BusinessApp* app, QObject* parent) : QObject(parent) {
  if (app)
    api_ = app->api();
  // A change of language counts as a change of data: the cards hold finished texts and have to be
  // built again.
  i18n::retranslates(this, &ReturnsScreen::changed);
  // The lists follow every change row by row: a busy flag updates its one card.
  connect(this, &ReturnsScreen::changed, this, &ReturnsScreen::syncRows);
  // Called directly because no changed() has gone out yet, so both models have their key field and
  // an empty list from the start.
  syncRows();
  reload();
}

// The key field is set before the values so that rows can be matched by id; tile() fills "id" for
// every card.
void ReturnsScreen::syncRows() {
  waitingRows_.setKeyField(QStringLiteral("id"));
  recentRows_.setKeyField(QStringLiteral("id"));
  waitingRows_.setValues(waitingTiles());
  recentRows_.setValues(recentTiles());
}

// ---- Texts ----

bool ReturnsScreen::owner() const { return data_ && data_->value(QLatin1String("owner")) == QJsonValue(true); }

// Gives 0 both for a limit of zero and before the first answer, so the texts below read "every
// return waits" in either case.
double ReturnsScreen::limit() const { return data_ ? money::toD(data_->value(QLatin1String("limit"))) : 0; }

// A limit of 2000 shows the amount in the title; 0 has no amount to show and gets its own
// sentence.
QString ReturnsScreen::limitTitle() const {
  if (limit() > 0)
    return i18n::t("Approval limit for cashier returns") + QStringLiteral(": ") + money::money(limit());
  return i18n::t("Every cashier return waits for you");
}

QString ReturnsScreen::limitSubtitle() const {
  if (limit() > 0)
    return i18n::t("Above it a cashier's return waits for you. Late returns always wait. Your own returns are made at once.");
  return i18n::t("Late returns always wait. Your own returns are made at once.");
}

// Counts the requests in data_, giving 0 before the first answer. The owner flag only changes
// whose approval the words speak of.
QString ReturnsScreen::waitingHeading() const {
  const qsizetype count = data_ ? data_->value(QLatin1String("waiting")).toArray().size() : 0;
  return (owner() ? i18n::t("Waiting for your approval") : i18n::t("Waiting for the owner")) + QStringLiteral(" (") +
         QString::number(count) + QLatin1Char(')');
}

// The list name is the key in the answer, "waiting" or "recent"; a missing key gives no cards. The
// owner flag is read once and handed to each tile.
QVariantList ReturnsScreen::tiles(const char* list) const {
  QVariantList out;
  if (!data_)
    return out;
  const bool isOwner = owner();
  for (const QJsonValue& v : data_->value(QLatin1String(list)).toArray())
    out.append(tile(v.toObject(), isOwner));
  return out;
}

QVariantList ReturnsScreen::waitingTiles() const { return tiles("waiting"); }
QVariantList ReturnsScreen::recentTiles() const { return tiles("recent"); }

// Builds a complete card from the request, the owner flag and busy_. The status decides the most:
// icon and tone, whether the note shows, whether it can be decided and whether a credit note can
// be opened.
QVariantMap ReturnsScreen::tile(const QJsonObject& request, bool owner) const {
  const QString status = json_text::of(request.value(QLatin1String("status")));
  const qint64 id = json_text::whole(request.value(QLatin1String("id"))).value_or(0);
  QVariantMap t;
  t.insert(QStringLiteral("id"), QString::number(id));  // as text: QML numbers round past 2^53
  t.insert(QStringLiteral("status"), status);
  if (status == QLatin1String("done")) {
    t.insert(QStringLiteral("icon"), QStringLiteral("check_circle"));
    t.insert(QStringLiteral("tone"), QStringLiteral("green"));
  } else if (status == QLatin1String("rejected")) {
    t.insert(QStringLiteral("icon"), QStringLiteral("cancel"));
    t.insert(QStringLiteral("tone"), QStringLiteral("red"));
  } else {
    // Every status other than done and rejected lands here, so one this code does not know looks
    // like a waiting request.
    t.insert(QStringLiteral("icon"), QStringLiteral("hourglass_top"));
    t.insert(QStringLiteral("tone"), QStringLiteral("amber"));
  }

  QString title = json_text::of(request.value(QLatin1String("bill_no")));
  const QJsonValue customer = request.value(QLatin1String("customer"));
  if (customer.isObject())
    title += QStringLiteral(" · ") + json_text::of(customer.toObject().value(QLatin1String("name")));
  t.insert(QStringLiteral("title"), title);
  t.insert(QStringLiteral("totalText"), money::money(money::toD(request.value(QLatin1String("total")))));

  QStringList items;
  for (const QJsonValue& v : request.value(QLatin1String("items")).toArray()) {
    const QJsonObject item = v.toObject();
    QString text = json_text::of(item.value(QLatin1String("name"))) + QStringLiteral(" × ") +
                   money::qtyText(money::toD(item.value(QLatin1String("qty"))));
    if (item.value(QLatin1String("condition")) == QJsonValue(QStringLiteral("damaged")))
      text += QStringLiteral(" (") + i18n::t("damaged") + QLatin1Char(')');
    items << text;
  }
  t.insert(QStringLiteral("itemsLine"), items.join(QStringLiteral(", ")));
  t.insert(QStringLiteral("reasonLine"), i18n::t("Reason") + QStringLiteral(": ") +
                                             json_text::of(request.value(QLatin1String("reason"))) +
                                             QStringLiteral(" · ") +
                                             ReturnScreen::mode(json_text::of(request.value(QLatin1String("refund_mode")))));

  const QString requestedBy = json_text::of(request.value(QLatin1String("requested_by")));
  const QJsonValue at = request.value(QLatin1String("at"));
  // The time is handed over as optional text, unset when the field is not a string; the day is
  // added only when the same field also parses as a moment.
  QString meta = requestedBy + QStringLiteral(" · ") +
                 bills_screen::hm(at.isString() ? std::optional<QString>(at.toString()) : std::nullopt);
  const QDateTime moment = refund_view::momentOf(at);
  if (moment.isValid())
    meta += QLatin1Char(' ') + bills_screen::dayLabel(moment);
  if (request.value(QLatin1String("late")) == QJsonValue(true))
    meta += QStringLiteral(" · ") + i18n::t("late");
  const QJsonValue decidedBy = request.value(QLatin1String("decided_by"));
  // Names the decider only when it is somebody other than the requester. An owner's own return,
  // asked and decided under one name, would otherwise show that name twice.
  if (status != QLatin1String("waiting") && !decidedBy.isUndefined() && !decidedBy.isNull() &&
      json_text::of(decidedBy) != requestedBy)
    meta += QStringLiteral(" · ") + (status == QLatin1String("done") ? i18n::t("approved by") : i18n::t("rejected by")) +
            QLatin1Char(' ') + json_text::of(decidedBy);
  t.insert(QStringLiteral("metaLine"), meta);

  const QJsonValue note = request.value(QLatin1String("note"));
  // A note on a waiting or finished request is withheld; the card shows it only as the reason for
  // a rejection.
  t.insert(QStringLiteral("note"),
           status == QLatin1String("rejected") && note.isString() ? note.toString() : QString());
  t.insert(QStringLiteral("canDecide"), status == QLatin1String("waiting") && owner);
  t.insert(QStringLiteral("busy"), busy_.contains(id));
  const auto returnId = json_text::whole(request.value(QLatin1String("return_id")));
  // The id goes out as text, like "id" above, and only for a finished return: a waiting request
  // that carries a return_id still gives "0".
  t.insert(QStringLiteral("returnId"), QString::number(status == QLatin1String("done") && returnId ? *returnId : 0));
  t.insert(QStringLiteral("noteButton"),
           i18n::t("Credit note") + QLatin1Char(' ') + json_text::of(request.value(QLatin1String("return_no"))));
  return t;
}

// ---- Loading ----

QCoro::Task<> ReturnsScreen::load() {
  // Each load takes the next number. If load 5 starts while load 4 is waiting, load 4 finds
  // loadSeq_ at 5 and drops its answer.
  const quint64 seq = ++loadSeq_;
  QPointer<ReturnsScreen> self(this);
  const ApiResult got = co_await api_call::get(api_, QString::fromUtf8("/api/v1/store/returns/requests"));
  // The pointer has to be tested first, since loadSeq_ is itself a member of the screen that may
  // be gone.
  if (!self || seq != loadSeq_)
    co_return;
  if (got.ok()) {
    data_ = got.answer;
    // A good answer clears an earlier failure, so the old error does not stay above fresh lists.
    error_.reset();
  } else {
    error_ = got.failureText();  // the last lists stay under it
  }
  Q_EMIT changed();
}

// ---- Decisions ----

std::optional<QJsonObject> ReturnsScreen::requestById(qint64 id) const {
  if (!data_)
    return std::nullopt;
  // An entry without a whole id gives an empty optional, which equals no id, so it is never found.
  for (const char* list : {"waiting", "recent"})
    for (const QJsonValue& v : data_->value(QLatin1String(list)).toArray())
      if (json_text::whole(v.toObject().value(QLatin1String("id"))) == id)
        return v.toObject();
  return std::nullopt;
}

void ReturnsScreen::approve(const QString& id) {
  // Text that is no id becomes 0 and is looked up like any other; when no request matches, nothing
  // happens. The task runs on after the local object holding it is gone.
  if (const auto request = requestById(json_text::idFromText(id).value_or(0)))
    auto run = decide(*request, QStringLiteral("approve"));
}

void ReturnsScreen::reject(const QString& id) {
  if (const auto request = requestById(json_text::idFromText(id).value_or(0)))
    auto run = decide(*request, QStringLiteral("reject"));
}

// Takes both parameters by value: the coroutine keeps its own copies while the caller returns and
// a reload replaces data_.
QCoro::Task<> ReturnsScreen::decide(QJsonObject request, QString action) {
  const qint64 id = json_text::whole(request.value(QLatin1String("id"))).value_or(0);
  if (busy_.contains(id))
    co_return;  // already being decided
  QPointer<ReturnsScreen> self(this);
  std::optional<QString> note;
  if (action == QLatin1String("approve")) {
    const QString text = i18n::t("The credit note is made now and the money goes back to the customer.") +
                         QLatin1Char('\n') + i18n::t("Refund") + QString::fromUtf8(": ") +
                         money::money(money::toD(request.value(QLatin1String("total"))));
    // The question is opened before the signal goes out, because a directly connected view can
    // answer before the emit returns.
    auto question = approveQuestion_.ask();
    Q_EMIT askApprove(i18n::t("Approve this return?"), text);
    const std::optional<QVariant> yes = co_await question;
    // No answer counts as no, so only an explicit yes goes on to post the approval.
    if (!self || !yes || !yes->toBool())
      co_return;
  } else {
    // Here no value means the rejection is called off, whereas an empty text counts as a note and
    // goes on.
    note = co_await ask::askText(this, i18n::t("Why not (optional)"), i18n::t("Reject"), i18n::t("Reject this return?"),
                                 false);
    if (!self || !note)
      co_return;
  }
  // Checked again because the wait for the user left time for another decision on the same id to
  // start; without it both would be posted.
  if (busy_.contains(id))
    co_return;
  // From here until the removal below the card shows as busy; the emit makes syncRows() pass that
  // on.
  busy_.insert(id);
  Q_EMIT changed();

  const ApiResult got = co_await api_call::post(api_, requestPath(id), decisionBody(action, note));
  if (!self)
    co_return;
  const QJsonValue decided = got.answer.value(QLatin1String("request"));
  // Success needs the decided request in the answer; an answer without it is told as a failure and
  // does not reload.
  if (got.ok() && decided.isObject()) {
    snack::show(decisionText(decided.toObject()));
    // The reload is awaited while the id is still busy, so the old card cannot be decided again
    // before the new lists are in.
    co_await load();
    if (!self)
      co_return;
  } else {
    snack::show(got.failureText());
  }
  // Reached after a failure too, which frees the request for another try.
  busy_.remove(id);
  Q_EMIT changed();
}

QCoro::Task<> ReturnsScreen::changeLimit() {
  QPointer<ReturnsScreen> self(this);
  const std::optional<double> number = co_await ask::askNumber(
      this, money::qtyText(limit()), i18n::t("Cashier returns: approval limit"), limitOptions());
  if (!self || !number)
    co_return;
  // Zero passes, as it is the setting under which every cashier return waits; -1 is refused here
  // without a request.
  if (*number < 0) {
    snack::show(i18n::t("The limit cannot be below zero."));
    co_return;
  }
  const ApiResult got =
      co_await api_call::post(api_, QString::fromUtf8("/api/v1/store/returns/limit"), limitBody(*number));
  if (!self)
    co_return;
  // The new limit is not written into data_; the reload brings it, and the titles follow from
  // there.
  if (got.ok())
    co_await load();
  else
    snack::show(got.failureText());
}

// ---- Opening other screens ----

void ReturnsScreen::newReturn() { Q_EMIT openReturnScreen(); }

