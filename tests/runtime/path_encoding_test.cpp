// File-system paths between bytes and UTF-16: every byte string comes back
// exactly, characters outside the basic plane are one surrogate pair, and
// bytes that are not UTF-8 stay recoverable as U+DC80..U+DCFF.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/convert.h"
#include "runtime/string.h"

namespace {

using Units = std::vector<uint16_t>;

Units UnitsOf(const String& s) { return Units(s.Units(), s.Units() + s.UnitCount()); }

struct PathCase {
  const char* name;
  std::string bytes;
  Units units;
};

TEST(PathEncoding, DecodesStrictUtf8AndEscapesEverythingElse) {
  const PathCase cases[] = {
      {"ascii", "/home/a/Games", {'/', 'h', 'o', 'm', 'e', '/', 'a', '/', 'G', 'a', 'm', 'e', 's'}},
      {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}},
      {"outside the basic plane: one pair", "G \xF0\x9F\x8E\xAE/", {'G', ' ', 0xD83C, 0xDFAE, '/'}},
      {"highest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {"Latin-1 bytes", "sp\xE9l", {'s', 'p', 0xDCE9, 'l'}},
      {"stray continuation and lead bytes", "\x80\xFF\xFE", {0xDC80, 0xDCFF, 0xDCFE}},
      {"overlong slash", "\xC0\xAF", {0xDCC0, 0xDCAF}},
      {"overlong three-byte form", "\xE0\x80\xAF", {0xDCE0, 0xDC80, 0xDCAF}},
      {"encoded surrogate", "\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},
      {"cut short by the end", "a\xE2\x82", {'a', 0xDCE2, 0xDC82}},
      {"cut short by a plain byte", "\xF0\x9F" "a", {0xDCF0, 0xDC9F, 'a'}},
  };
  for (const PathCase& c : cases) {
    String decoded = DecodePathBytes(c.bytes);
    EXPECT_EQ(UnitsOf(decoded), c.units) << c.name;
    EXPECT_EQ(EncodePathBytes(decoded), c.bytes) << c.name;
  }
}

TEST(PathEncoding, EveryByteStringComesBackExactly) {
  std::mt19937 random(12);
  // Bytes weighted towards the interesting ones: lead and continuation
  // bytes, the surrogate and overlong leads, plain ASCII.
  const uint8_t pool[] = {'a', '/', 0x80, 0xBF, 0x9F, 0xA0, 0xC2, 0xC3, 0xC0, 0xDF, 0xE0,
                          0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x8E, 0x82};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 12, '\0');
    for (char& b : bytes) b = static_cast<char>(pool[random() % sizeof pool]);
    String decoded = DecodePathBytes(bytes);
    ASSERT_EQ(EncodePathBytes(decoded), bytes) << "round " << round;
    ASSERT_EQ(UnitsOf(DecodePathBytes(EncodePathBytes(decoded))), UnitsOf(decoded));
  }
}

TEST(PathEncoding, EncodesPairsAsOneSequenceUnlikeTextFiles) {
  const uint16_t pair[] = {0xD83C, 0xDFAE};
  String emoji = String::FromUnits(pair, 2);
  EXPECT_EQ(EncodePathBytes(emoji), "\xF0\x9F\x8E\xAE");
  EXPECT_EQ(emoji.ToUtf8(), "\xED\xA0\xBC\xED\xBE\xAE");  // text files keep units apart
  // A lone surrogate that no decoded path holds still gets bytes.
  const uint16_t lone[] = {0xD800, 'a'};
  EXPECT_EQ(EncodePathBytes(String::FromUnits(lone, 2)), "\xED\xA0\x80" "a");
}

}  // namespace
