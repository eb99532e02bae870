/*
 * Holds a set run unowned; reset it to null before destroying that run.
 */
#include "link/zuli_run.h"

namespace {

ZuliRun*& slot() {
  static ZuliRun* run = nullptr;
  return run;
}

}  // namespace

ZuliRun& ZuliRun::current() {
  static ZuliRun app;
  return slot() ? *slot() : app;
}

void ZuliRun::setCurrent(ZuliRun* run) { slot() = run; }
