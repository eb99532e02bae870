/*
 * Edits one receive line that it shares with its owner through a shared_ptr, so a write to line_
 * is seen there without being handed back. Typed numbers wait as text in texts_ until done() calls
 * apply(), while pickExpiry() and clearExpiry() write to the line directly. done() and remove()
 * both end with closeRequested, on which the view closes the sheet.
 */
#include "line_editor.h"

#include "data/india_time.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "screens/bills/bills_screen.h"
#include "ui/ask_dialogs.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QRectF>
#include <QPointer>

#include <algorithm>

LineEditor::LineEditor(std::shared_ptr<ReceiveLine> line, QObject* parent) : QObject(parent), line_(std::move(line)) {
  // The other methods use line_ without a check, so a null line is replaced by an empty one here.
  if (!line_)
    line_ = std::make_shared<ReceiveLine>();
  // The fields start from the line as it is now.
  texts_.insert(QStringLiteral("qty"), money::qtyText(line_->qty));
  texts_.insert(QStringLiteral("free"), money::qtyText(line_->freeQty));
  texts_.insert(QStringLiteral("cost"), QString::number(line_->unitPrice, 'f', 2));
  texts_.insert(QStringLiteral("mrp"), QString::number(line_->mrp, 'f', 2));
  texts_.insert(QStringLiteral("tax"), money::qtyText(line_->taxRate));
  i18n::retranslates(this, &LineEditor::changed);
  if (auto* input = QGuiApplication::inputMethod())
    connect(input, &QInputMethod::keyboardRectangleChanged, this, &LineEditor::keyboardChanged);
}

qreal LineEditor::keyboardHeight() const {
  auto* input = QGuiApplication::inputMethod();
  return input && input->isVisible() ? input->keyboardRectangle().height() : 0;
}

QString LineEditor::fromLine() const {
  if (line_->from.isEmpty())
    return QString();
  return i18n::t("Filled from") + QStringLiteral(": ") + line_->from;
}

QStringList LineEditor::keys() const {
  return {QStringLiteral("qty"), QStringLiteral("free"), QStringLiteral("cost"), QStringLiteral("mrp"),
          QStringLiteral("tax")};
}

QString LineEditor::label(const QString& key) const {
  if (key == QLatin1String("qty"))
    return i18n::t("Quantity");
  if (key == QLatin1String("free"))
    return i18n::t("Free quantity");
  if (key == QLatin1String("cost"))
    return i18n::t("Cost price");
  if (key == QLatin1String("mrp"))
    return QStringLiteral("MRP");
  if (key == QLatin1String("tax"))
    return QStringLiteral("GST %");
  return QString();
}

// A property with a notify signal, so labels bound to it are read again on changed, as after a
// change of language; a binding that calls label() would not be.
QVariantMap LineEditor::labels() const {
  QVariantMap out;
  for (const QString& key : keys())
    out.insert(key, label(key));
  return out;
}

void LineEditor::setText(const QString& key, const QString& text) {
  // Only the keys filled in by the constructor are accepted, which keeps texts_ to the five
  // fields.
  if (texts_.contains(key))
    texts_.insert(key, text);
}

QString LineEditor::expiryTitle() const {
  if (!line_->expiry)
    return i18n::t("Expiry date (if printed)");
  return i18n::t("Expiry") + QStringLiteral(": ") + receive_line::shortDate(*line_->expiry);
}

void LineEditor::apply() {
  auto read = [this](const char* key) { return money::parseDecimal(texts_.value(QLatin1String(key)).trimmed()); };
  // Holds quantities between 0 and kMaxQty: -3 becomes 0, and 2000000000 becomes 1000000000.
  auto clampQty = [](double q) { return std::clamp(q, 0.0, kMaxQty); };
  if (const auto v = read("qty"))
    line_->qty = clampQty(*v);
  if (const auto v = read("free"))
    line_->freeQty = clampQty(*v);
  if (const auto v = read("cost"))
    line_->unitPrice = *v;
  if (const auto v = read("mrp"))
    line_->mrp = *v;
  if (const auto v = read("tax"))
    line_->taxRate = *v;
}

QDate LineEditor::today() {
  // The date in India, whatever the device's zone: the same day the backend counts in.
  return india_time::istNow(bills_screen::appClock()).date();
}

LineEditor::Range LineEditor::range() const {
  const QDate now = today();
  // Without an expiry on the line the picker starts 180 days ahead, well inside its bounds of -30
  // and +3650 days.
  return {now.addDays(-30), now.addDays(3650), line_->expiry.value_or(now.addDays(180))};
}

QCoro::Task<> LineEditor::pickExpiry() {
  QPointer<LineEditor> self(this);
  const Range r = range();
  const std::optional<QDate> picked = co_await ask::askDate(this, r.initial, r.first, r.last);
  // The sheet may have gone while the picker was open, and a picker closed without a date leaves
  // the expiry as it was.
  if (!self || !picked)
    co_return;
  self->line_->expiry = *picked;
  Q_EMIT self->changed();
}

void LineEditor::clearExpiry() {
  line_->expiry.reset();
  Q_EMIT changed();
}

void LineEditor::done() {
  // Applied before the signal, so whoever handles closeRequested already reads the corrected line.
  apply();
  Q_EMIT closeRequested();
}

void LineEditor::remove() {
  // The editor doesn't know the list its line belongs to, so it only sets the quantity to 0.
  // apply() is left out on purpose: it would write the typed quantity back over the 0.
  line_->qty = 0;
  Q_EMIT closeRequested();
}
