/*
 * Hands out the update state held inside the current ZuliRun.
 */
#include "link/update/zuli_update_run.h"

#include "link/zuli_run.h"

namespace zuli_update {

UpdateRun& UpdateRun::current() { return ZuliRun::current().update; }

}  // namespace zuli_update
