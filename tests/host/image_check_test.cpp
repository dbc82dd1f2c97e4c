// The JPEG Huffman-table check over small hand-made files: which tables the
// decoder would read, and which of them declare more codes than a table holds.
#include <gtest/gtest.h>

#include <string>

#include "host/image_check.h"

namespace {

// A DHT segment whose one table has `codes` codes of length 16 (symbols
// included), with the declared length the segment really has.
std::string Dht(int codes) {
  std::string table(1, '\x00');
  for (int i = 0; i < 15; ++i) table += '\x00';
  table += static_cast<char>(codes > 255 ? 255 : codes);
  if (codes > 255) table[15] = static_cast<char>(codes - 255);
  table += std::string(static_cast<size_t>(codes), '\x01');
  size_t length = table.size() + 2;
  return std::string("\xFF\xC4") + static_cast<char>(length >> 8) + static_cast<char>(length) + table;
}

const std::string Soi = "\xFF\xD8";
const std::string Eoi = "\xFF\xD9";
// A start of scan with one component, then entropy-coded bytes holding a
// stuffed 0xFF and a restart marker.
const std::string Scan = std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10) +
                         std::string("\x12\xFF\x00\x34\xFF\xD0\x56", 7);

struct Case {
  const char* name;
  std::string bytes;
  bool fits;
};

TEST(JpegHuffmanTables, RefusesOnlyTablesOfMoreThan256Codes) {
  // A Huffman table hidden in an APP1 payload: skipped by its length.
  std::string inApp = "\xFF\xE1";
  std::string hidden = Dht(300);
  inApp += std::string{0, static_cast<char>(hidden.size() + 2)} + hidden;
  // Declares an 8-byte payload: the decoder reads the table's last nine
  // counts (2 x 0x90 codes) from the bytes after it.
  std::string cutShort = std::string("\xFF\xC4\x00\x0A", 4) + std::string(8, '\0') + "\x90\x90";
  cutShort += std::string(7, '\0');
  const Case cases[] = {
      {"256 codes", Soi + Dht(256) + Eoi, true},
      {"257 codes", Soi + Dht(257) + Eoi, false},
      {"second table too large", Soi + Dht(10) + Dht(400) + Eoi, false},
      {"after fill bytes", "\xFF\xFF" + Soi + Dht(257), false},
      {"after a scan", Soi + Dht(4) + Scan + Dht(257) + Eoi, false},
      {"after the end of image", Soi + Eoi + Dht(257), true},
      {"inside another segment", Soi + inApp + Eoi, true},
      {"counts past the declared length", Soi + cutShort, false},
      {"not a JPEG", "\x89PNG" + Dht(257), true},
      {"empty", "", true},
      {"cut inside a length", Soi + "\xFF\xC4\x01", true},
  };
  for (const Case& c : cases) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(JpegHuffmanTablesFit(bytes, c.bytes.size()), c.fits) << c.name;
  }
}

}  // namespace
