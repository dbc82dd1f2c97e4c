// GcNew without arguments on a class that has no constructor of its own:
// the object must stay on the collector's lists and its fields start at zero.
#include <gtest/gtest.h>

#include "runtime/gc.h"

namespace {

class Plain : public Object {
 public:
  int32_t a;
  int32_t b = 5;
  Ref<Plain> next;
};

GlobalRef<Plain> keep;

TEST(GcNewDefault, KeepsTheHeaderAndZeroesTheFields) {
  GcInit();
  GcEnqueueGlobals();
  // Storage from a pool that held another object: zeroing must not rely on
  // fresh memory.
  for (int i = 0; i < 50; ++i) GcNew<Plain>()->a = 77;
  gcBytesSinceCycle = GcCycleThreshold + 1;  // just past the threshold: a full cycle
  GcCollectStep();
  gcBytesSinceCycle = GcCycleThreshold + 1;  // just past the threshold: a full cycle
  GcCollectStep();
  Plain* p = GcNew<Plain>();
  EXPECT_TRUE(GcIsLiveObject(p));
  EXPECT_EQ(p->Colour(), gcWhiteColour);
  EXPECT_GT(p->StorageSize(), 0);
  EXPECT_EQ(p->a, 0);
  EXPECT_EQ(p->b, 5);
  EXPECT_EQ(p->next.get(), nullptr);
  keep = p;
  GcCheckHeap("test");
}

}  // namespace
