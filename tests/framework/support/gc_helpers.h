// Collector helpers for framework tests: start the collector once per
// process (as the program entry does) and force full cycles on demand.
#pragma once

#include "runtime/gc.h"

namespace fwtest {

// GcInit once, then queue the registered globals as the first roots. Later
// calls do nothing: re-initialising would orphan live objects.
inline void StartCollector() {
  static bool started = false;
  if (started) return;
  started = true;
  GcInit();
  GcEnqueueGlobals();
}

// Finishes two full cycles: the first declares the unreachable dead, the
// second (with the allocations around it) reuses their storage, so a
// reference the collector could not see turns into garbage quickly.
inline void FullCycles() {
  for (int i = 0; i < 2; ++i) {
    gcBytesSinceCycle = GcCycleThreshold + 1;  // past the threshold: a full cycle
    GcCollectStep();
  }
}

// Allocates and drops small objects so that freed storage is reused.
template <class T, class... Args>
void Churn(int n, Args... args) {
  for (int i = 0; i < n; ++i) GcNew<T>(args...);
}

}  // namespace fwtest
