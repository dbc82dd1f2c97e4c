// Pixel calls that address a caller's array by offset, size and pitch:
// every range that does not fit the array or the surface is a fatal error
// naming the call, raised before one pixel is read or written; ranges that
// end exactly at an edge store what they should. No window is needed: a
// surface without a texture keeps its pixels in memory only, and the checks
// come before any GL call (so the children that end fatally never touch GL).
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "tests/support/child_process.h"
#include "tests/support/heap_fixture.h"

namespace {

// A 4 x 3 surface of transparent black (every byte 0), and a 20-value source
// array whose value i is opaque grey i, so each stored pixel shows which
// value it took.
class PixelRanges : public twtest::HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    device = GcNew<gxtkGraphics>();
    surface = device->NewSurface(4, 3);
    Array<int32_t> fill = Array<int32_t>::NewArray(12);
    for (int32_t i = 0; i < 12; ++i) fill[i] = 0;
    device->StorePixels(surface, fill, 0, 0, 4, 3, 0, 4);
    source = Array<int32_t>::NewArray(20);
    for (int32_t i = 0; i < 20; ++i) source[i] = static_cast<int32_t>(0xff000000u | i * 0x010101u);
  }

  // The grey level stored at (x, y), or -1 for a pixel not written since SetUp.
  int GreyAt(int x, int y) const {
    const uint8_t* p = surface->pixels + (y * 4 + x) * 4;
    return p[3] == 255 ? p[0] : -1;
  }

  gxtkGraphics* device = nullptr;
  gxtkSurface* surface = nullptr;
  Array<int32_t> source;
};

struct RegionCase {
  const char* name;
  int32_t x, y, w, h, offset, pitch;
  const char* problem;
};

// Against the 4 x 3 surface and the 20-value array.
const RegionCase Outside[] = {
    {"wider than the surface", 1, 0, 4, 1, 0, 4, "region outside the surface"},
    {"below the surface", 0, 2, 1, 2, 0, 1, "region outside the surface"},
    {"left of the surface", -1, 0, 2, 1, 0, 2, "region outside the surface"},
    {"above the surface", 0, -1, 1, 1, 0, 1, "region outside the surface"},
    {"negative width", 0, 0, -1, 1, 0, 1, "region outside the surface"},
    {"negative height", 0, 0, 1, -1, 0, 1, "region outside the surface"},
    {"x + w wraps in 32 bits", 2, 0, INT32_MAX, 1, 0, 1, "region outside the surface"},
    {"last row past the array", 0, 0, 4, 3, 9, 5, "region outside the pixel array"},
    {"one value past the array", 0, 0, 4, 1, 17, 4, "region outside the pixel array"},
    {"negative offset", 0, 0, 1, 1, -1, 1, "region outside the pixel array"},
    {"negative pitch below 0", 0, 0, 2, 3, 5, -4, "region outside the pixel array"},
    {"pitch wraps in 32 bits", 0, 0, 1, 3, 0, INT32_MAX, "region outside the pixel array"},
    {"offset at the 32-bit limit", 0, 0, 1, 1, INT32_MAX, 1, "region outside the pixel array"},
    {"empty region past the array", 0, 0, 0, 0, 21, 0, "region outside the pixel array"},
};

class OutsideRegion : public PixelRanges, public testing::WithParamInterface<RegionCase> {};

TEST_P(OutsideRegion, IsFatalForEveryStoreAndLeavesThePixels) {
  const RegionCase& k = GetParam();
  struct Call {
    const char* name;
    std::function<void()> store;
  } calls[] = {
      {"StorePixels",
       [&] { device->StorePixels(surface, source, k.x, k.y, k.w, k.h, k.offset, k.pitch); }},
      {"StoreRegion", [&] { surface->StoreRegion(k.x, k.y, k.w, k.h, source, k.offset, k.pitch); }},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    twtest::ChildResult r = twtest::RunInChild([&] {
      call.store();
      // Reached only if the call let the range through: show what it wrote.
      for (int i = 0; i < 48; ++i)
        if (surface->pixels[i] != 0) std::printf("pixel byte %d changed\n", i);
    });
    twtest::ExpectFatalReport(r, std::string(call.name) + ": " + k.problem);
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, OutsideRegion, testing::ValuesIn(Outside),
                         [](const testing::TestParamInfo<RegionCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(PixelRanges, TheRawStoreChecksTheSurfaceToo) {
  const int32_t one = -1;
  twtest::ChildResult r = twtest::RunInChild([&] { surface->StoreRegion(3, 2, 2, 1, &one, 2); });
  twtest::ExpectFatalReport(r, "StoreRegion: region outside the surface");
}

TEST_F(PixelRanges, RegionsEndingAtTheEdgesStoreExactly) {
  // The bottom-right 2 x 2 block, rows 5 apart from 13: values 13, 14 and
  // 18, 19, so the last row ends exactly at the array's end.
  device->StorePixels(surface, source, 2, 1, 2, 2, 13, 5);
  EXPECT_EQ(GreyAt(2, 1), 13);
  EXPECT_EQ(GreyAt(3, 1), 14);
  EXPECT_EQ(GreyAt(2, 2), 18);
  EXPECT_EQ(GreyAt(3, 2), 19);
  EXPECT_EQ(GreyAt(1, 1), -1);
  EXPECT_EQ(GreyAt(3, 0), -1);
  // A negative pitch walks the array backwards: row 0 from 8, row 1 from 4,
  // row 2 from 0, the first value of the array.
  surface->StoreRegion(0, 0, 1, 3, source, 8, -4);
  EXPECT_EQ(GreyAt(0, 0), 8);
  EXPECT_EQ(GreyAt(0, 1), 4);
  EXPECT_EQ(GreyAt(0, 2), 0);
  // Empty regions at the far edges store nothing and raise nothing.
  device->StorePixels(surface, source, 4, 3, 0, 0, 20, 0);
  surface->StoreRegion(4, 0, 0, 3, source, 20, 1);
  EXPECT_EQ(GreyAt(3, 2), 19);
}

TEST_F(PixelRanges, NonRgbaSurfacesAreLeftAloneWhateverTheRange) {
  // A surface that never got a format would otherwise take four bytes a
  // pixel into a buffer it does not have.
  gxtkSurface* blank = GcNew<gxtkSurface>();
  const int32_t one = -1;
  blank->StoreRegion(0, 0, 1, 1, &one, 1);
  device->StorePixels(blank, source, 0, 0, 1, 1, 0, 1);
  EXPECT_EQ(blank->pixels, nullptr);
}

// ---- [SECTION] Read-back into an array: checked before anything is read

TEST_F(PixelRanges, CaptureOutsideTheArrayOrWithOverlappingRowsIsFatal) {
  struct Case {
    const char* name;
    int32_t w, h, offset, pitch;
    const char* problem;
  } cases[] = {
      {"last row past the array", 4, 3, 9, 5, "region outside the pixel array"},
      {"one value past the array", 20, 1, 1, 20, "region outside the pixel array"},
      {"negative offset", 1, 1, -1, 1, "region outside the pixel array"},
      {"negative width", -1, 2, 0, 1, "region outside the pixel array"},
      {"negative height", 2, -3, 0, 2, "region outside the pixel array"},
      {"65536 x 65536 into 20 values", 65536, 65536, 0, 65536, "region outside the pixel array"},
      {"pitch wraps in 32 bits", 1, 3, 0, INT32_MAX, "region outside the pixel array"},
      {"rows laid over each other", 4, 3, 0, 2, "rows overlap in the pixel array"},
      {"a million rows on one", 1, 1000000, 0, 0, "rows overlap in the pixel array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    twtest::ChildResult r = twtest::RunInChild(
        [&] { device->CapturePixels(source, 0, 0, c.w, c.h, c.offset, c.pitch); });
    twtest::ExpectFatalReport(r, std::string("CapturePixels: ") + c.problem);
  }
}

}  // namespace
