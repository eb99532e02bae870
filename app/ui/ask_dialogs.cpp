/*
 * Asks the user for a number, a text or a date and lets a coroutine wait for the answer. Each ask
 * routine makes a dialog object and passes it to run(), which shows it through the installed
 * presenter or a QML view and waits for done. The view answers through accept() or cancel(), both
 * of which end in finish(), where the first answer wins. run() then takes the result and releases
 * the dialog, and the routine converts the text to its own type.
 */
#include "ui/ask_dialogs.h"

#include "data/money.h"
#include "i18n/i18n.h"

#include <QCoroSignal>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

AskDialog::AskDialog(QObject* parent) : QObject(parent) { i18n::retranslates(this, &AskDialog::changed); }

void AskDialog::setTitle(const QString& v) {
  if (v != title_) {
    title_ = v;
    Q_EMIT changed();
  }
}

QString AskDialog::okText() const { return i18n::t("OK"); }
QString AskDialog::cancelText() const { return i18n::t("Cancel"); }

void AskDialog::accept(const QString& text) { finish(text); }
void AskDialog::cancel() { finish(std::nullopt); }

// Later calls are ignored. That matters because done makes the view go away, and its destruction
// calls cancel() again; without the check that would wipe the answer. The result is stored before
// done is emitted, since the waiting coroutine reads it then.
void AskDialog::finish(std::optional<QString> value) {
  if (finished_)
    return;
  finished_ = true;
  result_ = std::move(value);
  Q_EMIT done();
}

// The setters emit only on a real change, so writing back an equal value from a binding does not
// set off another round.
#define ASK_SETTER(Class, name, member) \
  void Class::name(const QString& v) {  \
    if (v != member) {                  \
      member = v;                       \
      Q_EMIT changed();                 \
    }                                   \
  }
ASK_SETTER(AskNumber, setLabel, label_)
ASK_SETTER(AskNumber, setHelper, helper_)
ASK_SETTER(AskNumber, setMessage, message_)
ASK_SETTER(AskNumber, setInitialText, initial_)
ASK_SETTER(AskText, setHint, hint_)
ASK_SETTER(AskText, setOkLabel, okLabel_)
#undef ASK_SETTER

void AskText::setRequired(bool v) {
  if (v != required_) {
    required_ = v;
    Q_EMIT changed();
  }
}

// The cut text is what gets compared, so typing past the limit changes nothing and emits nothing.
void AskText::setText(const QString& v) {
  const QString cut = v.left(kMaxLength);
  if (cut != text_) {
    text_ = cut;
    Q_EMIT changed();
  }
}

// A required text made only of spaces counts as blank.
bool AskText::okEnabled() const { return !required_ || !text_.trimmed().isEmpty(); }

QString AskText::counterText() const { return QStringLiteral("%1/%2").arg(text_.size()).arg(kMaxLength); }

QString AskText::okText() const {
  return okLabel_ == QLatin1String("OK") || okLabel_.isEmpty() ? i18n::t("OK") : okLabel_;
}

void AskText::accept(const QString& text) {
  // Stored first, so that okEnabled() judges the text being submitted, already cut to the limit.
  // When it refuses, the dialog stays open and unfinished.
  setText(text);
  if (!okEnabled())
    return;
  // An empty field still answers with a text (empty), not with none.
  const QString out = text_.trimmed();
  finish(out.isNull() ? QStringLiteral("") : out);
}

// The picker is a child of the dialog and is deleted with it.
AskDate::AskDate(QObject* parent) : AskDialog(parent), picker_(new DatePickerModel(this)) {}

namespace ask {
namespace {

Presenter& presenter() {
  static Presenter p;
  return p;
}

// Starts at the context itself and climbs its QObject parents, so a controller inside an item
// finds that item.
QQuickItem* itemOf(QObject* context) {
  for (QObject* o = context; o; o = o->parent())
    if (auto* item = qobject_cast<QQuickItem*>(o))
      return item;
  return nullptr;
}

// The engine that made the context or one of its parents (a control's content item is
// made in C++ and has none of its own).
QQmlEngine* engineOf(QObject* context) {
  for (QObject* o = context; o; o = o->parent())
    if (QQmlEngine* engine = qmlEngine(o))
      return engine;
  return nullptr;
}

// The dialog's QML view over the context's window; the view goes when the dialog finishes.
void showInQml(QObject* context, AskDialog* dialog) {
  QQuickItem* item = itemOf(context);
  QQuickWindow* window = item ? item->window() : nullptr;
  QQmlEngine* engine = engineOf(context);
  if (!window || !engine) {
    qWarning("ask: no window to show the dialog in");
    // Cancelling here finishes the dialog before run() checks it, so the caller gets none instead
    // of waiting for a view that will not come.
    dialog->cancel();
    return;
  }
  QQmlComponent component(engine);
  component.setData(QStringLiteral("import Tillora\n%1 {}\n").arg(dialog->viewType()).toUtf8(), QUrl());
  // The dialog and the parent are given as initial properties, so the view's bindings have them
  // from the start.
  QObject* view = component.createWithInitialProperties(
      {{QStringLiteral("ask"), QVariant::fromValue(dialog)},
       {QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}});
  if (!view) {
    qWarning() << "ask:" << component.errorString();
    dialog->cancel();
    return;
  }
  // Keeps the QML engine's garbage collector off the view; the handler of done below releases it.
  QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
  QObject::connect(dialog, &AskDialog::done, view, [view] {
    QMetaObject::invokeMethod(view, "close");
    view->deleteLater();
  });
  // A view torn down with its window counts as a dismissal.
  QObject::connect(view, &QObject::destroyed, dialog, &AskDialog::cancel);
  // Opened last, once both connections stand, so an answer given during opening is not missed.
  QMetaObject::invokeMethod(view, "open");
}

void present(QObject* context, AskDialog* dialog) {
  if (presenter())
    presenter()(context, dialog);
  else
    showInQml(context, dialog);
}

AskNumber* makeNumber(const QString& initial, const QString& title, const NumberOptions& o) {
  auto* d = new AskNumber;
  d->setInitialText(initial);
  d->setTitle(title);
  d->setLabel(o.label);
  d->setHelper(o.helper);
  d->setMessage(o.message);
  return d;
}

AskText* makeText(const QString& hint, const QString& okLabel, const QString& title, bool required) {
  auto* d = new AskText;
  d->setHint(hint);
  d->setOkLabel(okLabel);
  d->setTitle(title);
  d->setRequired(required);
  return d;
}

// The range is set before the initial date because select() refuses dates outside it. With a range
// of 1 to 31 January 2025 and today in June 2024, the selection first moves to 1 January; an
// initial date of 5 February is then refused and 1 January stays.
AskDate* makeDate(const QDate& initial, const QDate& first, const QDate& last, const QString& title) {
  auto* d = new AskDate;
  d->setTitle(title.isEmpty() ? i18n::t("Select date") : title);
  d->picker()->setFirstDate(first);
  d->picker()->setLastDate(last);
  d->picker()->select(initial);
  return d;
}

// Shows the dialog and waits until it finishes; the dialog is released afterwards.
QCoro::Task<std::optional<QString>> run(QObject* context, AskDialog* dialog) {
  QPointer<AskDialog> guard(dialog);
  present(context, dialog);
  // A presenter may answer at once. done has then already been emitted, and waiting for it would
  // never end.
  if (guard && !guard->isFinished())
    co_await qCoro(dialog, &AskDialog::done);
  std::optional<QString> result;
  if (guard) {
    result = guard->result();
    // Deleted later rather than now, as the dialog's own done signal may still be on the call
    // stack.
    guard->deleteLater();
  }
  co_return result;
}

}  // namespace

// Takes effect for dialogs shown from now on; one already open keeps its view.
void setPresenter(Presenter p) { presenter() = std::move(p); }

std::optional<double> parseNumber(const QString& closedWith) { return money::parseDecimal(closedWith); }

QCoro::Task<std::optional<double>> askNumber(QObject* context, QString initialText, QString title,
                                              NumberOptions options) {
  const auto closed = co_await run(context, makeNumber(initialText, title, options));
  // A cancel and a text that is no number both come out as none, so callers cannot tell them
  // apart.
  co_return closed ? parseNumber(*closed) : std::nullopt;
}

QCoro::Task<std::optional<QString>> askText(QObject* context, QString hint, QString okLabel, QString title,
                                             bool required) {
  co_return co_await run(context, makeText(hint, okLabel, title, required));
}

QCoro::Task<std::optional<QDate>> askDate(QObject* context, QDate initial, QDate first, QDate last, QString title) {
  const auto closed = co_await run(context, makeDate(initial, first, last, title));
  std::optional<QDate> out;
  if (closed) {
    // Reads back the YYYY-MM-DD text that acceptPicked() wrote. With no date picked that text is
    // empty, does not parse, and the answer is none.
    const QDate d = QDate::fromString(*closed, Qt::ISODate);
    if (d.isValid())
      out = d;
  }
  co_return out;
}

}  // namespace ask
