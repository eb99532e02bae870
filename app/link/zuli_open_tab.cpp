/*
 * Holds the requested tab; setting an equal value emits nothing, so repeats need clearing first.
 */
#include "link/zuli_open_tab.h"

namespace zuli_hookup {

void OpenTabRequest::set(std::optional<QString> key) {
  if (key == value_)
    return;
  value_ = std::move(key);
  Q_EMIT changed();
}

OpenTabRequest& zuliOpenTab() {
  static OpenTabRequest request;
  return request;
}

}  // namespace zuli_hookup
