// Strings: sharing and byte accounting, construction, searches, SubRange,
// SplitOn, ReplaceEvery, StripBlanks and Lowered, with the edge cases as
// tables of cases.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "runtime/array.h"
#include "runtime/string.h"
#include "tests/support/heap_fixture.h"

namespace {

using Units = std::vector<uint16_t>;

// The count bounds the copy, not a terminator, so zero units and lone surrogates are compared as
// they are.
Units UnitsOf(const String& s) { return Units(s.Units(), s.Units() + s.UnitCount()); }

class StringTest : public twtest::HeapTest {};

// ---- [SECTION] Records, sharing and byte accounting

TEST_F(StringTest, RecordBytesAreCountedWhenMadeAndTakenBackWhenFreed) {
  // The checks below use differences from this value, so the counter need not start at zero. A
  // record counts as 8 bytes plus 2 for each unit: "x" adds 10 and "hello" adds 18, which makes
  // 28.
  const int32_t before = gcBytesSinceCycle;
  {
    String one = String::FromUnit('x');
    EXPECT_EQ(gcBytesSinceCycle - before, 10) << "8 + 2 bytes for a one-unit record";
    String five = String("hello");
    EXPECT_EQ(gcBytesSinceCycle - before, 10 + 18);
    String copy = five;  // shared: no new record
    EXPECT_EQ(copy.Rep(), five.Rep());
    EXPECT_EQ(five.Rep()->refCount, 2);
    EXPECT_EQ(gcBytesSinceCycle - before, 28);
    // This drops the count from 2 to 1, so no bytes are given back yet; they go when the block
    // ends and the last owners are destroyed.
    five = String();
    EXPECT_EQ(gcBytesSinceCycle - before, 28) << "one value still shares the record";
  }
  EXPECT_EQ(gcBytesSinceCycle, before);
}

TEST_F(StringTest, EmptyResultsNeverAllocate) {
  const String abc("abc"), blanks("   "), xx("xx");
  // The inputs are made before this point, so only the results could move the counter. They are
  // compared by address below, because a fresh record of length zero would also read as empty.
  const int32_t before = gcBytesSinceCycle;
  const String results[] = {
      String(),
      String(""),
      String::FromUnits(nullptr, 0),
      String::Concat(String(), String()),
      abc.SubRange(2, 1),
      abc.SubRange(1, 1),
      blanks.StripBlanks(),
      xx.ReplaceEvery(String::FromUnit('x'), String()),
  };
  for (const String& s : results) EXPECT_EQ(s.Rep(), &emptyStringRep);
  EXPECT_EQ(gcBytesSinceCycle, before);
}

TEST_F(StringTest, WithLengthAlwaysMakesANewRecord) {
  // The caller fills the record in place through MutableUnits, so even at length zero it must not
  // be the shared empty one.
  String zero = String::WithLength(0);
  EXPECT_NE(zero.Rep(), &emptyStringRep);
  EXPECT_EQ(zero.UnitCount(), 0);
  String three = String::WithLength(3);
  uint16_t* out = three.MutableUnits();
  out[0] = 'a';
  out[1] = 'b';
  out[2] = 'c';
  EXPECT_EQ(three, String("abc"));
}

TEST_F(StringTest, CopiesOfTheEmptyStringNeverOverflowItsCount) {
  // emptyStringRep is one global record, so the count changed here is put back at the end.
  const int32_t saved = emptyStringRep.refCount;
  emptyStringRep.refCount = INT32_MAX;
  String a;
  String b = a;  // raises the meaningless count past the top: it wraps
  String c;
  c = b;
  EXPECT_EQ(c.Rep(), &emptyStringRep);
  emptyStringRep.refCount = saved;
}

TEST_F(StringTest, SelfAssignmentKeepsTheRecord) {
  String s = String::FromInt(987654);
  StringRep* rep = s.Rep();
  // The record has a single owner. An assignment that released the old record before taking the
  // new one would drop the count to 0 and free the very units it is about to share.
  const String& alias = s;
  s = alias;
  EXPECT_EQ(s.Rep(), rep);
  EXPECT_EQ(rep->refCount, 1);
  EXPECT_EQ(s, String("987654"));
}

// ---- [SECTION] Construction

TEST_F(StringTest, FromIntWritesTheDecimalText) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {-17, "-17"}, {1000, "1000"}, {INT32_MAX, "2147483647"},
               {INT32_MIN, "-2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(String::FromInt(c.value), String(c.text)) << c.text;
  // Ten digits and the sign. The magnitude 2147483648 does not fit int32_t, so simply negating the
  // value would overflow.
  EXPECT_EQ(String::FromInt(INT32_MIN).UnitCount(), 11);
}

// A value above 0xFFFF is cut, not turned into a surrogate pair: 0x12345 leaves 0x2345.
TEST_F(StringTest, FromUnitKeepsTheLowSixteenBits) {
  EXPECT_EQ(UnitsOf(String::FromUnit(0x12345)), Units{0x2345});
  EXPECT_EQ(UnitsOf(String::FromUnit(-1)), Units{0xFFFF});
}

TEST_F(StringTest, FromTextTakesOneUnitPerByte) {
  EXPECT_EQ(UnitsOf(String::FromText("A\x7f")), (Units{0x41, 0x7F}));
  // The last two units form a surrogate pair, and they must stay two separate units.
  const uint16_t units[] = {0x41, 0xD83D, 0xDE00};
  EXPECT_EQ(UnitsOf(String::FromUnits(units, 3)), (Units{0x41, 0xD83D, 0xDE00}));
}

// ---- [SECTION] Comparison and searches

TEST_F(StringTest, ConcatSharesAnEmptySide) {
  // With one side empty the result is the other operand's own record, checked by address, so
  // joining nothing copies nothing.
  String a("ab"), b("cd");
  EXPECT_EQ(String::Concat(a, String()).Rep(), a.Rep());
  EXPECT_EQ(String::Concat(String(), b).Rep(), b.Rep());
  EXPECT_EQ(a + b, String("abcd"));
}

TEST_F(StringTest, SameTextComparesLengthAndUnits) {
  EXPECT_TRUE(String::SameText(String("abc"), String("abc")));
  EXPECT_FALSE(String::SameText(String("abc"), String("abd")));
  EXPECT_FALSE(String::SameText(String("abc"), String("ab")));
  EXPECT_TRUE(String::SameText(String(), String("")));
}

TEST_F(StringTest, HasPrefix) {
  const String s("abc");
  EXPECT_TRUE(s.HasPrefix(String()));
  EXPECT_TRUE(s.HasPrefix("ab"));
  EXPECT_TRUE(s.HasPrefix("abc"));
  // A prefix longer than the string is a plain false; the comparison must not run past the last
  // unit.
  EXPECT_FALSE(s.HasPrefix("abcd"));
  EXPECT_FALSE(s.HasPrefix("b"));
}

TEST_F(StringTest, IndexOfCases) {
  // A negative start counts as 0, so -5 finds "bc" at 1. An empty text is found at the start
  // itself as long as that is not past the end: 6 in six units gives 6, but 7 gives -1.
  const struct {
    const char* s;
    const char* sub;
    int32_t start;
    int32_t expected;
  } cases[] = {
      {"abcabc", "bc", 0, 1},  {"abcabc", "bc", 2, 4},   {"abcabc", "bc", -5, 1},
      {"abcabc", "bc", 5, -1}, {"abcabc", "", 0, 0},     {"abcabc", "", 6, 6},
      {"abcabc", "", 7, -1},   {"abc", "abcd", 0, -1},   {"", "a", 0, -1},
      {"aaa", "aa", 1, 1},     {"abc", "abc", 0, 0},     {"abcabc", "c", 100, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(String(c.s).IndexOf(c.sub, c.start), c.expected) << c.s << " / " << c.sub << " @" << c.start;
  EXPECT_EQ(String("xyz").IndexOf("z"), 2) << "start defaults to 0";
}

TEST_F(StringTest, LastIndexOfCases) {
  EXPECT_EQ(String("a/b/c").LastIndexOf("/"), 3);
  EXPECT_EQ(String("a/b/c").LastIndexOf("x"), -1);
  // An empty text is found at the end, index 3 here. Overlapping matches count too: in "aaaa" the
  // last "aa" starts at 2.
  EXPECT_EQ(String("abc").LastIndexOf(""), 3);
  EXPECT_EQ(String("ab").LastIndexOf("abc"), -1);
  EXPECT_EQ(String("aaaa").LastIndexOf("aa"), 2);
}

// ---- [SECTION] Derived strings

TEST_F(StringTest, SubRangeCases) {
  // The end is exclusive and a negative bound counts from the end: -3 in six units is 3, giving
  // "def", and an end of -1 is 5. Bounds still outside the string are then clamped, so -100
  // becomes 0. Reversed bounds such as 4, 2 give an empty string; they are not swapped.
  const String s("abcdef");
  const struct {
    int32_t from, to;
    const char* expected;
  } cases[] = {
      {-3, 6, "def"}, {2, -1, "cde"},  {4, 2, ""},     {0, 6, "abcdef"}, {-100, 3, "abc"},
      {2, 100, "cdef"}, {3, 3, ""},    {7, 8, ""},     {0, -7, ""},      {-2, -4, ""},
      {-1, 6, "f"},   {0, -6, ""},     {1, -5, ""},    {-6, -5, "a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(s.SubRange(c.from, c.to), String(c.expected)) << c.from << ", " << c.to;
  EXPECT_EQ(s.SubRange(0, 6).Rep(), s.Rep()) << "the whole range is shared";
  // Bounds that only reach the whole string after clamping must share the record as well.
  const String abc("abc");
  EXPECT_EQ(abc.SubRange(0, 100).Rep(), abc.Rep());
  EXPECT_EQ(abc.SubRange(-50, 3).Rep(), abc.Rep());
  EXPECT_EQ(s.SubRange(4), String("ef"));
}

TEST_F(StringTest, StripBlanksCases) {
  // The cut lies at the space, 0x20: 0x01 and 0x1F are stripped at the ends while "!", 0x21,
  // stays. Blanks between other units are kept.
  const struct {
    const char* s;
    const char* expected;
  } cases[] = {{"\t x \n", "x"}, {"   ", ""}, {"", ""}, {"a b", "a b"}, {"\x01" "a\x1f", "a"}, {" !", "!"}};
  for (const auto& c : cases) EXPECT_EQ(String(c.s).StripBlanks(), String(c.expected)) << c.s;
  const String x("x");
  EXPECT_EQ(x.StripBlanks().Rep(), x.Rep());
  // The low byte of 0x120 is 0x20, so a test on the byte alone would strip it.
  const uint16_t high[] = {0x20, 0x120, 0x20};  // 0x120 is not a blank
  EXPECT_EQ(UnitsOf(String::FromUnits(high, 3).StripBlanks()), Units{0x120});
}

TEST_F(StringTest, SplitOnCases) {
  // A separator that is not empty gives one piece more than it has matches: the four commas of
  // ",a,,b," make five pieces. The search resumes after each match, so "aaa" on "aa" gives "" and
  // "a". An empty separator cuts between all units.
  const struct {
    const char* s;
    const char* separator;
    std::vector<const char*> pieces;
  } cases[] = {
      {",a,,b,", ",", {"", "a", "", "b", ""}},
      {"", ",", {""}},
      {"ab", "", {"a", "b"}},
      {"abc", ",", {"abc"}},
      {"a::b::", "::", {"a", "b", ""}},
      {"aaa", "aa", {"", "a"}},
      {",", ",", {"", ""}},
      {"k=v", "=", {"k", "v"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.s) + " / " + c.separator);
    Array<String> pieces = String(c.s).SplitOn(c.separator);
    ASSERT_EQ(pieces.Length(), static_cast<int32_t>(c.pieces.size()));
    EXPECT_FALSE(pieces.IsEmptyRecord());
    for (int32_t i = 0; i < pieces.Length(); ++i) EXPECT_EQ(pieces[i], String(c.pieces[i])) << i;
  }
  // With both empty there are no units to hand out, so there are no pieces, whereas "" split on
  // "," gives one empty piece.
  EXPECT_TRUE(String().SplitOn(String()).IsEmptyRecord());
  const String whole("no separator here");
  EXPECT_EQ(whole.SplitOn(",")[0].Rep(), whole.Rep()) << "a single piece is the string itself";
}

TEST_F(StringTest, ReplaceEveryCases) {
  // Matches are taken from the left without overlap: "aaa" uses its first two units and keeps the
  // last, giving "ba". Inserted text is not searched again, or replacing "x" by "xx" would never
  // end.
  const struct {
    const char* s;
    const char* find;
    const char* with;
    const char* expected;
  } cases[] = {
      {"aaa", "aa", "b", "ba"},         {"a.b.c", ".", "--", "a--b--c"}, {"abc", "abc", "", ""},
      {"xyx", "x", "xx", "xxyxx"},      {"hello", "l", "L", "heLLo"},    {"abab", "ab", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(String(c.s).ReplaceEvery(c.find, c.with), String(c.expected)) << c.s;
  const String none("abc");
  // Without a match the string itself comes back, not a copy.
  EXPECT_EQ(none.ReplaceEvery("x", "y").Rep(), none.Rep());
}

TEST_F(StringTest, ReplaceEveryAllocatesOnlyItsResult) {
  const String s("one two two three");
  const String find("two"), with("2");
  const int32_t before = gcBytesSinceCycle;
  String result = s.ReplaceEvery(find, with);
  EXPECT_EQ(result, String("one 2 2 three"));
  // The temporary compared above has already given its bytes back, so only the 13-unit result
  // remains: 8 + 26 = 34 bytes. A leftover intermediate record would show up here.
  EXPECT_EQ(gcBytesSinceCycle - before, StringRep::BytesFor(result.UnitCount()));
}

TEST_F(StringTest, LoweredMapsUnitsAndSharesWhenNothingChanges) {
  EXPECT_EQ(String("AbC-9Z").Lowered(), String("abc-9z"));
  const String lower("already lower 123");
  // The record is shared only because no unit changes; digits and blanks map to themselves.
  EXPECT_EQ(lower.Lowered().Rep(), lower.Rep());
  EXPECT_EQ(String().Lowered().Rep(), &emptyStringRep);
}

TEST_F(StringTest, ToUnitArrayHoldsTheUnits) {
  // Units widen without a sign, so 0xFFFF must read as 65535 and not -1, and the final 0 is an
  // element like the others, not a terminator.
  const uint16_t units[] = {0x41, 0xFFFF, 0};
  Array<int32_t> a = String::FromUnits(units, 3).ToUnitArray();
  ASSERT_EQ(a.Length(), 3);
  EXPECT_EQ(a[0], 0x41);
  EXPECT_EQ(a[1], 0xFFFF);
  EXPECT_EQ(a[2], 0);
  EXPECT_TRUE(String().ToUnitArray().IsEmptyRecord());
}

}  // namespace
