/*
 * Holds what one place in the UI shows about an update: a lasting notice, a progress dialog and
 * passing snack bars. Each change sets its fields first and emits one signal after, so QML reads a
 * matching set. Whether package_ is filled decides if the notice offers a restart; restartNow
 * hands it to the installer.
 */
#include "link/update/zuli_update_place.h"

#include "link/zuli_link_text.h"
#include "link/update/zuli_update_install.h"
#include "ui/snack_bar.h"

#include <QCoroTask>
#include <QPointer>

void ZuliUpdatePlace::setShown(bool shown) {
  if (shown_ == shown)
    return;
  shown_ = shown;
  Q_EMIT shownChanged();
}

QString ZuliUpdatePlace::progressText() const {
  const QString text = zuli_link_text::rt("Downloading…");
  if (progress_ < 0)
    return text;
  return text + QStringLiteral("  ") + QString::number(qRound(progress_ * 100)) + QLatin1Char('%');
}

void ZuliUpdatePlace::snack(const QString& text) {
  if (shown_)
    snack::show(text);
}

// An offer made while the place is hidden is dropped, not kept for later.
void ZuliUpdatePlace::offerRestart(const QString& package, qint64 build) {
  if (!shown_)
    return;
  package_ = package;
  build_ = build;
  notice_ = zuli_link_text::rt("Update downloaded — it installs when you close the app.");
  Q_EMIT noticeChanged();
}

void ZuliUpdatePlace::installFailed() {
  if (!shown_)
    return;
  package_.clear();
  build_ = 0;
  notice_ = zuli_link_text::rt("Could not install the update.");
  Q_EMIT noticeChanged();
}

// Only asks for the stop; the dialog stays open until closeProgress runs.
void ZuliUpdatePlace::cancelProgress() {
  if (progressOpen_)
    Q_EMIT cancelRequested();
}

void ZuliUpdatePlace::openProgress(const QString& title) {
  progressOpen_ = true;
  progressTitle_ = title;
  progress_ = -1;
  Q_EMIT progressChanged();
}

// The bound keeps callers within 0..1, so only openProgress brings back -1, the unknown state
// without a percentage.
void ZuliUpdatePlace::setProgress(double fraction) {
  progress_ = qBound(0.0, fraction, 1.0);
  Q_EMIT progressChanged();
}

void ZuliUpdatePlace::closeProgress() {
  progressOpen_ = false;
  Q_EMIT progressChanged();
}

void ZuliUpdatePlace::restartNow() {
  // Copied first, because dismissNotice clears package_.
  const QString package = package_;
  const qint64 build = build_;
  dismissNotice();
  if (package.isEmpty())
    return;
  // Passed as parameters, which the coroutine frame keeps; captures would die with the temporary
  // lambda. The QPointer turns null if the place is destroyed during the wait.
  [](QPointer<ZuliUpdatePlace> self, QString package, qint64 build) -> QCoro::Task<> {
    const bool started = co_await zuli_update::applyWindows(package, build, true);
    if (!started && self)
      self->snack(zuli_link_text::rt("Could not open the installer."));
  }(QPointer<ZuliUpdatePlace>(this), package, build);
}

void ZuliUpdatePlace::dismissNotice() {
  if (notice_.isEmpty())
    return;
  notice_.clear();
  package_.clear();
  Q_EMIT noticeChanged();
}
