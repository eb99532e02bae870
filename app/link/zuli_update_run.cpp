/*
 * Gives callers the run set through setCurrent(), or a built-in one while none is set; the pointer
 * is borrowed.
 */
#include "link/zuli_update_run.h"

namespace zuli_update {

namespace {

UpdateRun*& slot() {
  static UpdateRun* run = nullptr;
  return run;
}

}  // namespace

UpdateRun& UpdateRun::current() {
  static UpdateRun app;
  return slot() ? *slot() : app;
}

void UpdateRun::setCurrent(UpdateRun* run) { slot() = run; }

}  // namespace zuli_update
