/*
 * Normalises the slug before comparing it, so setting "" after "root" starts no second load or
 * signal.
 */
#include "screens/shell/plate_state.h"

#include "link/brand/zuli_brand.h"

void PlateState::setSlug(const QString& slug) {
  const QString store = slug.isEmpty() ? QStringLiteral("root") : slug;
  if (store == slug_)
    return;
  slug_ = store;
  if (ZuliBrand* brand = ZuliBrand::instance())
    brand->load(store);
  Q_EMIT slugChanged();
}
