// Arrays: the static empty records, initial values, Resized, storage size,
// element barriers, nested arrays and the release of string elements.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>

#include "runtime/array.h"
#include "tests/support/child_process.h"
#include "tests/support/heap_fixture.h"

namespace {

using twtest::FullCycle;
using twtest::ListContains;

class Item : public Object {
 public:
  explicit Item(int v = 0) : value(v) {}
  int value;
};

class ArrayTest : public twtest::HeapTest {};

// Per element type: a value different from the initial one, and a check
// that a slot holds the initial value.
template <class E>
struct Kind;
template <>
struct Kind<int32_t> {
  static int32_t Sample() { return 42; }
  static bool IsInitial(int32_t v) { return v == 0; }
};
template <>
struct Kind<float> {
  static float Sample() { return 2.5f; }
  static bool IsInitial(float v) { return v == 0.0f; }
};
template <>
struct Kind<bool> {
  static bool Sample() { return true; }
  static bool IsInitial(bool v) { return !v; }
};
template <>
struct Kind<String> {
  static String Sample() { return String("x"); }
  static bool IsInitial(const String& v) { return v.Rep() == &emptyStringRep; }
};
template <>
struct Kind<Item*> {
  static Item* Sample() { return GcNew<Item>(9); }
  static bool IsInitial(Item* v) { return v == nullptr; }
};
template <>
struct Kind<Array<int32_t>> {
  static Array<int32_t> Sample() { return Array<int32_t>::NewArray(2); }
  static bool IsInitial(const Array<int32_t>& v) { return v.IsEmptyRecord(); }
};

template <class E>
class TypedArrayTest : public ArrayTest {};
using ElementTypes = ::testing::Types<int32_t, float, bool, String, Item*, Array<int32_t>>;
TYPED_TEST_SUITE(TypedArrayTest, ElementTypes);

TYPED_TEST(TypedArrayTest, EmptyArraysAreTheStaticRecord) {
  const int32_t before = gcBytesSinceCycle;
  Array<TypeParam> a = Array<TypeParam>::NewArray(0);
  EXPECT_EQ(a.GetRep(), &Array<TypeParam>::emptyArrayRep);
  EXPECT_EQ(Array<TypeParam>().GetRep(), a.GetRep());
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(a.Resized(0).GetRep(), a.GetRep());
  EXPECT_EQ(a.Resized(-5).GetRep(), a.GetRep());
  EXPECT_EQ(a.GetRep()->sizeColour, GcPermanentColour);
  EXPECT_EQ(gcBytesSinceCycle, before) << "no empty array allocates";
  EXPECT_EQ(Array<TypeParam>::NewArray(3).Resized(0).GetRep(), a.GetRep());
}

TYPED_TEST(TypedArrayTest, NewArraysHoldInitialValuesAndResizedKeepsThePrefix) {
  Array<TypeParam> a = Array<TypeParam>::NewArray(3);
  ASSERT_EQ(a.Length(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(Kind<TypeParam>::IsInitial(a[i])) << i;
  a[0] = Kind<TypeParam>::Sample();
  a[2] = Kind<TypeParam>::Sample();

  Array<TypeParam> longer = a.Resized(5);
  ASSERT_EQ(longer.Length(), 5);
  EXPECT_NE(longer.GetRep(), a.GetRep());
  EXPECT_FALSE(Kind<TypeParam>::IsInitial(longer[0]));
  EXPECT_TRUE(Kind<TypeParam>::IsInitial(longer[1]));
  EXPECT_FALSE(Kind<TypeParam>::IsInitial(longer[2]));
  EXPECT_TRUE(Kind<TypeParam>::IsInitial(longer[3]));
  EXPECT_TRUE(Kind<TypeParam>::IsInitial(longer[4]));

  Array<TypeParam> shorter = a.Resized(1);
  ASSERT_EQ(shorter.Length(), 1);
  EXPECT_FALSE(Kind<TypeParam>::IsInitial(shorter[0]));
}

TYPED_TEST(TypedArrayTest, StorageIsTheHeaderPlusTheElements) {
  using Rep = typename Array<TypeParam>::Rep;
  using Slot = typename Array<TypeParam>::SlotType;
  Array<TypeParam> a = Array<TypeParam>::NewArray(7);
  const size_t bytes = Rep::ElementsOffset() + 7 * sizeof(Slot);
  EXPECT_EQ(a.GetRep()->StorageSize(), static_cast<int32_t>((bytes + 7) & ~size_t{7}));
  EXPECT_EQ(sizeof(Slot), sizeof(TypeParam)) << "a slot is as wide as its element";
  EXPECT_TRUE(ListContains(gcWhiteList, a.GetRep()));
}

// A length whose storage would not fit a 32-bit byte count ends in the
// out-of-memory report instead of a short block overrun by its elements.
TYPED_TEST(TypedArrayTest, LengthsBeyondThe32BitStorageSizeAreOutOfMemory) {
  using Slot = typename Array<TypeParam>::SlotType;
  // The first wraps to a few dozen bytes in 32-bit arithmetic, where it fits.
  const uint64_t wrapping = (uint64_t{1} << 32) / sizeof(Slot) + 2;
  const int32_t lengths[] = {static_cast<int32_t>(std::min<uint64_t>(wrapping, INT32_MAX)),
                             INT32_MAX};
  for (int32_t n : lengths) {
    SCOPED_TRACE(n);
    twtest::ChildResult r = twtest::RunInChild([n] { Array<TypeParam>::NewArray(n); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_EQ(r.out, "Kelvaran Runtime Error : Out of memory\n\n");
  }
}

TEST_F(ArrayTest, NewStringArrayHoldsEmptyStrings) {
  Array<String> a = Array<String>::NewArray(3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(a[i].Rep(), &emptyStringRep);
}

TEST_F(ArrayTest, DestroyingAStringArrayReleasesItsStrings) {
  Array<String> a = Array<String>::NewArray(2);
  const String shared = String::FromInt(31415);
  a[0] = String::FromInt(2718);  // held by the array only
  a[1] = shared;
  StringRep* sharedRep = shared.Rep();
  ASSERT_EQ(sharedRep->refCount, 2);
  a = Array<String>();
  FullCycle();
  twtest::DestroyAllDead();
  EXPECT_EQ(sharedRep->refCount, 1);
  // The full cycle reset the count; destruction then freed the 4-unit record.
  EXPECT_EQ(gcBytesSinceCycle, -StringRep::BytesFor(4));
}

TEST_F(ArrayTest, StoringAReferenceElementGreysIt) {
  GlobalArray<Item*> items;
  items = Array<Item*>::NewArray(2);
  Item* item = GcNew<Item>();
  ASSERT_TRUE(ListContains(gcWhiteList, item));
  items[1] = item;
  EXPECT_TRUE(ListContains(gcGreyQueue, item));
  EXPECT_EQ(items[1].get(), item);
}

TEST_F(ArrayTest, StoringAnInnerArrayMarksItAtOnce) {
  GlobalArray<Array<int32_t>> rows;
  rows = Array<Array<int32_t>>::NewArray(3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(rows[i].get().IsEmptyRecord());
  Array<int32_t> inner = Array<int32_t>::NewArray(4);
  ASSERT_TRUE(ListContains(gcWhiteList, inner.GetRep()));
  rows[1] = inner;
  EXPECT_TRUE(ListContains(gcBlackList, inner.GetRep()));
  inner[2] = 5;
  EXPECT_EQ(rows[1][2], 5) << "arrays are shared by reference";
  FullCycle();
  FullCycle();
  EXPECT_TRUE(GcIsLiveObject(inner.GetRep()));
}

TEST_F(ArrayTest, NestedArraysSurviveThroughTheirOuterArray) {
  GlobalArray<Array<int32_t>> rows;
  rows = Array<Array<int32_t>>::NewArray(2);
  rows[0] = Array<int32_t>::NewArray(6);
  Array<int32_t> first = rows[0];
  FullCycle();
  twtest::DestroyAllDead();
  FullCycle();
  EXPECT_TRUE(GcIsLiveObject(first.GetRep()));
  rows = Array<Array<int32_t>>();
  FullCycle();
  FullCycle();
  EXPECT_FALSE(GcIsLiveObject(first.GetRep()));
}

// A copy of a global array is a root of its own: it keeps the array alive
// after the original lets go, and holds nothing once destroyed.
TEST_F(ArrayTest, ACopiedGlobalArrayIsARootOfItsOwn) {
  GlobalArray<int32_t> original;
  original = Array<int32_t>::NewArray(3);
  Array<int32_t> kept = original;
  auto copy = std::make_unique<GlobalArray<int32_t>>(original);
  original = Array<int32_t>();
  FullCycle();
  FullCycle();
  EXPECT_TRUE(GcIsLiveObject(kept.GetRep()));
  GlobalArray<int32_t> assigned;
  assigned = *copy;
  copy.reset();
  FullCycle();
  FullCycle();
  EXPECT_TRUE(GcIsLiveObject(kept.GetRep())) << "the assigned copy holds it";
  assigned = Array<int32_t>();
  FullCycle();
  FullCycle();
  EXPECT_FALSE(GcIsLiveObject(kept.GetRep())) << "and a destroyed copy holds nothing";
}

// Checked builds assert the index contract of a[i]: a slot outside the
// array stops the program at the faulty access, with the condition named.
TEST_F(ArrayTest, IndexOutsideTheArrayStopsACheckedBuild) {
  if (!TW_ASSERTS_ON) GTEST_SKIP() << "asserts compile away in this build";
  for (int32_t index : {-1, 3, 1 << 30}) {
    twtest::ChildResult r = twtest::RunInChild([index] {
      Array<int32_t> a = Array<int32_t>::NewArray(3);
      a[index] = 7;
    });
    EXPECT_EQ(r.signal, SIGABRT) << "index " << index;
    EXPECT_THAT(r.err, testing::HasSubstr("assertion failed: i >= 0 && i < rep_->elementCount"))
        << "index " << index;
  }
  twtest::ChildResult last = twtest::RunInChild([] { Array<int32_t>::NewArray(3)[2] = 7; });
  EXPECT_TRUE(last.exited);
  EXPECT_EQ(last.exitStatus, twtest::ChildReturned);
}

}  // namespace
