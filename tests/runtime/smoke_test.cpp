/*
 * Splits a string into an array, reads one piece and runs a collector step.
 */
#include <gtest/gtest.h>

#include "runtime/array.h"
#include "runtime/errors.h"

TEST(RuntimeSmoke, ArraysAndStrings) {
  GcInit();
  Array<String> parts = String(",a,,b,").SplitOn(",");
  ASSERT_EQ(parts.Length(), 5);
  EXPECT_EQ(parts[1], String("a"));
  GcCollectStep();
}
