// Range checks for offset/size/pitch calls: which spans, row sets and
// rectangles fit, including the 32-bit values whose sums wrap, and the
// fatal report that names the call.
#include "runtime/ranges.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/support/child_process.h"

namespace {

// The fields are 64-bit, so a row can hold values at the 32-bit limits and their true sum can
// still be compared.
struct SpanCase {
  const char* name;
  int64_t offset, count, length;
  bool inside;
};

TEST(Ranges, Spans) {
  // An offset equal to the length is accepted only with a count of zero: 10 + 0 fits a length of
  // 10, 11 + 0 does not. In the wrapping row 8 + INT32_MAX is 2147483655, which would turn
  // negative in 32 bits and slip under the length.
  const SpanCase cases[] = {
      {"whole", 0, 10, 10, true},
      {"last element", 9, 1, 10, true},
      {"empty at the end", 10, 0, 10, true},
      {"empty in an empty buffer", 0, 0, 0, true},
      {"one past the end", 9, 2, 10, false},
      {"empty past the end", 11, 0, 10, false},
      {"negative offset", -1, 1, 10, false},
      {"negative count", 2, -1, 10, false},
      {"sum wraps in 32 bits", 8, INT32_MAX, 10, false},
      {"both at the 32-bit limit", INT32_MAX, INT32_MAX, INT32_MAX, false},
      {"most negative offset", INT32_MIN, 5, 10, false},
  };
  for (const SpanCase& c : cases)
    EXPECT_EQ(SpanInside(c.offset, c.count, c.length), c.inside) << c.name;
}

struct RowsCase {
  const char* name;
  int64_t offset, width, rows, pitch, length;
  bool inside;
};

TEST(Ranges, Rows) {
  // With pitch -5 from offset 10 the rows start at 10, 5 and 0, and a fourth would start at -5.
  // The first row then holds the highest element, 12, so a length of 13 is just enough. In the
  // product case the last row starts at 65536 * 65536, which is 0 in 32 bits and would look like a
  // fit.
  const RowsCase cases[] = {
      // 3 rows of 4, 5 apart, from 2: elements 2..5, 7..10, 12..15.
      {"ends at the last element", 2, 4, 3, 5, 16, true},
      {"one past the end", 2, 4, 3, 5, 15, false},
      {"rows packed", 0, 4, 4, 4, 16, true},
      {"pitch smaller than width", 0, 4, 3, 1, 6, true},
      {"pitch zero", 3, 2, 1000, 0, 5, true},
      {"negative pitch, last row at 0", 10, 3, 3, -5, 13, true},
      {"negative pitch below 0", 10, 3, 4, -5, 13, false},
      {"negative offset", -1, 1, 1, 1, 10, false},
      {"negative width", 0, -1, 2, 1, 10, false},
      {"negative rows", 0, 1, -2, 1, 10, false},
      {"no rows", 4, 8, 0, 8, 4, true},
      {"empty rows past the end", 5, 0, 3, 8, 4, false},
      {"product wraps in 32 bits", 0, 1, 65537, 65536, 100, false},
      {"huge pitch wraps to small", 0, 1, 2, INT32_MIN, 10, false},
      {"every argument at the limit", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, false},
  };
  for (const RowsCase& c : cases)
    EXPECT_EQ(RowsInside(c.offset, c.width, c.rows, c.pitch, c.length), c.inside) << c.name;
}

TEST(Ranges, Rectangles) {
  struct Case {
    const char* name;
    int64_t x, y, w, h;
    bool inside;
  } cases[] = {
      {"whole 8 x 6", 0, 0, 8, 6, true},
      {"bottom-right pixel", 7, 5, 1, 1, true},
      {"one column too wide", 1, 0, 8, 6, false},
      {"one row too low", 0, 1, 8, 6, false},
      {"left of the grid", -1, 0, 1, 1, false},
      {"above the grid", 0, -1, 1, 1, false},
      {"negative width", 2, 2, -1, 1, false},
      {"empty at the edge", 8, 6, 0, 0, true},
      {"sum wraps in 32 bits", 4, 0, INT32_MAX, 1, false},
  };
  // The grid is fixed at 8 columns by 6 rows.
  for (const Case& c : cases) EXPECT_EQ(RectInside(c.x, c.y, c.w, c.h, 8, 6), c.inside) << c.name;
}

TEST(Ranges, AFailedCheckReportsTheCallAndNothingFollows) {
  // The body runs in a second run of this program, so a check that ends the process does not end
  // the suite.
  twtest::ChildResult r = twtest::RunInChild([] {
    RequireRange(true, "Fine", "never raised");
    RequireRange(false, "ReadThing", "range outside the array");
    std::puts("went on");
  });
  // Standard output is compared whole, so a printed "went on" would fail the test.
  twtest::ExpectFatalReport(r, "ReadThing: range outside the array");
}

}  // namespace
