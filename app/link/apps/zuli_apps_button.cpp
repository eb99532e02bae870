/*
 * Presents the process-wide update count as a badge number and tip; a change of count or of
 * language raises the same signal, so both are read again together.
 */
#include "link/apps/zuli_apps_button.h"

#include "i18n/i18n.h"
#include "link/zuli_link_text.h"

#include <QQuickItem>
#include <QQuickWindow>

ZuliAppsButtonState::ZuliAppsButtonState(QObject* parent) : QObject(parent) {
  place_.setShown(true);
  connect(&zuli_update::zuliUpdateCount(), &zuli_update::UpdateCount::changed, this,
          &ZuliAppsButtonState::countChanged);
  i18n::retranslates(this, &ZuliAppsButtonState::countChanged);
}

int ZuliAppsButtonState::count() const { return zuli_update::zuliUpdateCount().value(); }

QString ZuliAppsButtonState::tip() const {
  using zuli_link_text::rt;
  if (count() < 1)
    return rt("TALVEX apps");
  return rt("TALVEX apps") + QStringLiteral(" · ") + rt("Update available");
}

void ZuliAppsButtonState::setView(QQuickItem* view) {
  // Only a view that firstFrame_ reports as changed is announced.
  if (firstFrame_.setItem(view))
    Q_EMIT viewChanged();
}
