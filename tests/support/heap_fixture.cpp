/*
 * Forces collector cycles and destroys dead objects on demand, and counts or finds objects by
 * walking the collector's own intrusive links.
 */
#include "tests/support/heap_fixture.h"

namespace twtest {

void StartCollector() {
  static bool started = false;
  if (started) return;
  started = true;
  GcInit();
  GcEnqueueGlobals();
}

void FullCycle() {
  gcBytesSinceCycle = GcCycleThreshold + 1;
  GcCollectStep();
}

void FullCycles() {
  FullCycle();
  FullCycle();
}

void DestroyAllDead() {
  // The head is read afresh on each pass and x is unlinked before its release, so the loop never
  // follows the links of an object already released.
  while (gcDeadList.listNext != &gcDeadList) {
    gc_object* x = gcDeadList.listNext;
    x->listPrev->listNext = x->listNext;
    x->listNext->listPrev = x->listPrev;
    x->DestroyingRelease();
  }
}

void ResetHeap() {
  StartCollector();
  FullCycle();
  FullCycle();
  DestroyAllDead();
}

int64_t ListCount(const gc_object& list) {
  int64_t count = 0;
  // These lists are rings closed by the sentinel: an empty one links to itself and counts 0.
  for (const gc_object* x = list.listNext; x != &list; x = x->listNext) ++count;
  return count;
}

bool ListContains(const gc_object& list, const void* object) {
  for (const gc_object* x = list.listNext; x != &list; x = x->listNext)
    if (x == object) return true;
  return false;
}

int64_t PoolCount(int index) {
  int64_t count = 0;
  // Pools end in null instead of a sentinel.
  for (const gc_object* b = gcPools[index]; b; b = b->listNext) ++count;
  return count;
}

bool PoolContains(int index, const void* block) {
  for (const gc_object* b = gcPools[index]; b; b = b->listNext)
    if (b == block) return true;
  return false;
}

void HeapTest::SetUp() { ResetHeap(); }

void HeapTest::TearDown() { GcCheckHeap("test tear-down"); }

}  // namespace twtest
