#include "link/zuli_hookup.h"

namespace zuli_hookup {

void hookUpZuli(Session*) {}

}  // namespace zuli_hookup
