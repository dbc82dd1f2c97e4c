// Conversions: ParseInt, the one-byte and UTF-8 encodings, DecodeText with
// its marks and its byte-for-byte fallback, and DecodeFileText on real files.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/convert.h"
#include "runtime/string.h"

namespace {

using Units = std::vector<uint16_t>;
using Bytes = std::vector<uint8_t>;

// Compares as plain numbers, so zero units and lone surrogates count like the rest.
Units UnitsOf(const String& s) { return Units(s.Units(), s.Units() + s.UnitCount()); }
String FromUnitList(const Units& u) { return String::FromUnits(u.data(), static_cast<int32_t>(u.size())); }
Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Parsing skips leading blanks, takes one sign at most and stops at the first unit that is no
// digit; with no digit read the result is 0. Values out of range stop at INT32_MAX or INT32_MIN
// instead of wrapping. With 63 blanks before it, the "5" is the 64th unit and is not read.
TEST(ParseInt, Cases) {
  const struct {
    std::string text;
    int32_t expected;
  } cases[] = {
      {"  -42xyz", -42},
      {"abc", 0},
      {"+7", 7},
      {"", 0},
      {"-", 0},
      {"+-3", 0},
      {"12abc34", 12},
      {"\t\n\v\f\r 5", 5},
      {"007", 7},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MAX},
      {"-2147483649", INT32_MIN},
      {"99999999999999999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
      // Only the first 63 units count: the 63rd here is the first digit.
      {std::string(62, ' ') + "12345678", 1},
      {std::string(70, '9'), INT32_MAX},
      {std::string(63, ' ') + "5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(String::FromText(c.text.c_str()).ParseInt(), c.expected) << '"' << c.text << '"';
}

TEST(ParseInt, NarrowsEachUnitToItsLowByte) {
  // 0x135 narrows to '5', 0x12D to '-', 0x120 to a blank.
  EXPECT_EQ(FromUnitList({0x120, 0x12D, 0x135, 0x134}).ParseInt(), -54);
  // U+0661 is a digit in Arabic script, but its low byte is 0x61, the letter 'a', so no digit is
  // found.
  EXPECT_EQ(FromUnitList({0x0661}).ParseInt(), 0) << "only ASCII digits count";
}

TEST(OneByteEncoding, KeepsTheLowEightBits) {
  EXPECT_EQ(FromUnitList({0x41, 0x141, 0xE9, 0xFFFF}).ToNarrow(), std::string("A\x41\xE9\xFF"));
  std::string out;
  AppendOneByte(nullptr, 0, out);
  EXPECT_EQ(out, "");
}

// The single units sit on both sides of each change of length: 0x7F and 0x80, 0x7FF and 0x800.
// 0x20AC splits into 0x2, 0x02 and 0x2C, giving E2 82 AC. A surrogate pair is not joined into a
// four-byte form, which DecodeText would not read back as that pair.
TEST(Utf8Encoding, Cases) {
  const struct {
    Units units;
    Bytes bytes;
  } cases[] = {
      {{0x41}, {0x41}},
      {{0x00}, {0x00}},
      {{0x7F}, {0x7F}},
      {{0x80}, {0xC2, 0x80}},
      {{0xE9}, {0xC3, 0xA9}},
      {{0x7FF}, {0xDF, 0xBF}},
      {{0x800}, {0xE0, 0xA0, 0x80}},
      {{0x20AC}, {0xE2, 0x82, 0xAC}},
      {{0xFFFF}, {0xEF, 0xBF, 0xBF}},
      {{0xD83D, 0xDE00}, {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},  // each half on its own
      {{0x41, 0xE9, 0x20AC}, {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(BytesOf(FromUnitList(c.units).ToUtf8()), c.bytes) << c.units.size();
}

// A mark selects the encoding and is dropped from the result. Without a UTF-16 mark the bytes are
// tried as UTF-8 of up to three bytes a unit; in the malformed cases each byte after any UTF-8
// mark becomes one unit. C0 80 is well formed enough to decode, to unit 0.
TEST(DecodeText, Cases) {
  const struct {
    const char* name;
    Bytes bytes;
    Units units;
  } cases[] = {
      {"nothing", {}, {}},
      {"one byte", {0x41}, {0x41}},
      {"mark then A", {0xEF, 0xBB, 0xBF, 0x41}, {0x41}},
      {"mark only", {0xEF, 0xBB, 0xBF}, {}},
      {"half a mark", {0xEF, 0xBB}, {0xEF, 0xBB}},
      {"little-endian A", {0xFF, 0xFE, 0x41, 0x00}, {0x41}},
      {"big-endian A, odd byte ignored", {0xFE, 0xFF, 0x00, 0x41, 0x42}, {0x41}},
      {"big-endian mark only", {0xFE, 0xFF}, {}},
      {"little-endian odd byte only", {0xFF, 0xFE, 0x41}, {}},
      {"little-endian surrogates", {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, {0xD83D, 0xDE00}},
      {"two-byte form", {0xC3, 0xA9}, {0xE9}},
      {"three-byte form", {0xE2, 0x82, 0xAC}, {0x20AC}},
      {"overlong taken as decoded", {0xC0, 0x80}, {0x00}},
      {"surrogates as 3-byte forms", {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, {0xD83D, 0xDE00}},
      {"not UTF-8: bytes", {0x41, 0xE9, 0x42}, {0x41, 0xE9, 0x42}},
      {"mark is not part of the fallback", {0xEF, 0xBB, 0xBF, 0x41, 0xE9}, {0x41, 0xE9}},
      {"four-byte form falls back", {0xF0, 0x9F, 0x98, 0x80}, {0xF0, 0x9F, 0x98, 0x80}},
      {"stray continuation", {0x41, 0x80}, {0x41, 0x80}},
      {"cut two-byte form", {0x41, 0xC3}, {0x41, 0xC3}},
      {"cut three-byte form", {0xE2, 0x82}, {0xE2, 0x82}},
      {"bad second byte", {0xC3, 0x41}, {0xC3, 0x41}},
      {"bad third byte", {0xE2, 0x82, 0x41}, {0xE2, 0x82, 0x41}},
      {"0xFF lead", {0x41, 0xFF}, {0x41, 0xFF}},
  };
  for (const auto& c : cases) {
    String s = DecodeText(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    EXPECT_EQ(UnitsOf(s), c.units) << c.name;
    // An empty result must be the shared static record itself, not just a string of length 0.
    if (c.units.empty()) {
      EXPECT_EQ(s.Rep(), &emptyStringRep) << c.name;
    }
  }
}

TEST(DecodeText, FromUtf8Convenience) {
  EXPECT_EQ(UnitsOf(String::FromUtf8("a\xC3\xA9")), (Units{0x61, 0xE9}));
}

// Real files in a temporary folder.
class DecodeFileTextTest : public ::testing::Test {
 protected:
  // The rewind puts the reading at the first byte, and C requires such a repositioning between
  // writing and reading one stream. DecodeFileText must leave the stream open, since it is closed
  // here.
  String ReadBack(const std::string& bytes) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    String s = DecodeFileText(f);
    std::fclose(f);
    return s;
  }
};

// Surrogates go out as three bytes each, so they return unpaired and unchanged. Unit 0 comes first
// in the file, so 0xFEFF further on is text and not a leading mark.
TEST_F(DecodeFileTextTest, EveryUnitValueSurvivesAWriteAndReadBack) {
  Units all(65536);
  // The counter is wider than a unit because a 16-bit one would wrap to 0 before reaching 65536.
  for (uint32_t u = 0; u < 65536; ++u) all[u] = static_cast<uint16_t>(u);
  String s = FromUnitList(all);
  EXPECT_EQ(UnitsOf(ReadBack(s.ToUtf8())), all);
}

// The lengths lie around 4096 and its double. The letters repeat every 26 bytes and 4096 leaves 14
// over, so a block lost or read twice would break the pattern even where the length agreed.
TEST_F(DecodeFileTextTest, ReadsAcrossBlockBoundaries) {
  for (size_t length : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{8192}, size_t{10000}}) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    String s = ReadBack(text);
    ASSERT_EQ(s.UnitCount(), static_cast<int32_t>(length));
    EXPECT_EQ(s.ToUtf8(), text) << length;
  }
}

TEST_F(DecodeFileTextTest, MarkedAndFallbackFiles) {
  // The literal is split because 'c', 'a' and 'f' are hex digits and would otherwise join the \xBF
  // escape.
  EXPECT_EQ(UnitsOf(ReadBack("\xEF\xBB\xBF" "caf\xC3\xA9")), (Units{'c', 'a', 'f', 0xE9}));
  EXPECT_EQ(UnitsOf(ReadBack("caf\xE9")), (Units{'c', 'a', 'f', 0xE9}));
  // The explicit length 6 keeps the zero bytes, at which a plain C string would end.
  EXPECT_EQ(UnitsOf(ReadBack(std::string("\xFF\xFE" "h\0i\0", 6))), (Units{'h', 'i'}));
}

TEST_F(DecodeFileTextTest, ReadsOnlyWhatRemains) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("skip:keep", f);
  // Moves past the five bytes of "skip:", so decoding must begin at the stream's current position
  // and not at the start of the file.
  std::fseek(f, 5, SEEK_SET);
  EXPECT_EQ(DecodeFileText(f), String("keep"));
  std::fclose(f);
}

}  // namespace
