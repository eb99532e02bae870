/*
 * Keeps one replaceable routine in a function-local static, built at first use; while none is set,
 * callers get an empty map.
 */
#include "link/apps/zuli_apps_page.h"

namespace zuli_apps_page {

namespace {
ProfileSource& source() {
  static ProfileSource routine;
  return routine;
}
}  // namespace

QMap<QString, QString> zuliProfileOf() { return source() ? source()() : QMap<QString, QString>(); }

void setZuliProfileOf(ProfileSource routine) { source() = std::move(routine); }

}  // namespace zuli_apps_page
