// The data pack: what is packed opens again byte for byte, and a pack that
// is not whole (cut, lying lengths, bad names) is refused whole, saying why,
// without reading past its bytes (the sanitizer builds run this too).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/data_pack.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

void PutU32(Bytes* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

// A pack's bytes written by hand: the magic, `count`, the entries (name,
// length) and then `data`, so that every part can lie.
Bytes Raw(uint32_t count, const std::vector<std::pair<std::string, uint32_t>>& entries,
          const std::string& data) {
  Bytes out = Of("TWPK");
  PutU32(&out, count);
  for (const auto& [name, length] : entries) {
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    PutU32(&out, length);
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The whole content of a stream, closed after.
std::string ReadAll(std::FILE* file) {
  std::string out;
  char chunk[7];  // small, so that reads cross its size
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.append(chunk, got);
  std::fclose(file);
  return out;
}

// Not in name order: the pack puts them in it.
const std::vector<DataPackFile> Files = {
    {"put.wav", Bytes{'R', 'I', 0, 'F', 0, 0, 0xff}},
    {"back.png", Of("\x89PNG\r\n\x1a\n pixels")},
    {"empty.dat", {}},
};

TEST(DataPack, WhatIsPackedOpensAgainByteForByte) {
  Bytes pack;
  std::string why;
  ASSERT_TRUE(WriteDataPack(Files, &pack, &why)) << why;
  DataPack read;
  ASSERT_TRUE(read.Read(pack.data(), pack.size(), &why)) << why;
  EXPECT_EQ(read.Names(), (std::vector<std::string>{"back.png", "empty.dat", "put.wav"}));
  for (const DataPackFile& file : Files) {
    std::FILE* stream = read.Open(file.name);
    ASSERT_NE(stream, nullptr) << file.name;
    EXPECT_EQ(ReadAll(stream), std::string(file.bytes.begin(), file.bytes.end())) << file.name;
  }
  // Seeking and telling work as on a file: the host's streams measure
  // files so.
  std::FILE* stream = read.Open("back.png");
  ASSERT_EQ(std::fseek(stream, 0, SEEK_END), 0);
  EXPECT_EQ(std::ftell(stream), static_cast<long>(Files[1].bytes.size()));
  std::fclose(stream);
  EXPECT_EQ(read.Open("missing.png"), nullptr);
  EXPECT_FALSE(read.Has("missing.png"));
  EXPECT_FALSE(read.Has("back"));
  // A pack of no files is a pack.
  ASSERT_TRUE(WriteDataPack({}, &pack, &why));
  EXPECT_TRUE(read.Read(pack.data(), pack.size(), &why));
  EXPECT_TRUE(read.Names().empty());
}

TEST(DataPack, APackThatIsNotWholeIsRefusedWhole) {
  Bytes good;
  std::string why;
  ASSERT_TRUE(WriteDataPack(Files, &good, &why));
  auto cut = [&](size_t from_end) { return Bytes(good.begin(), good.end() - from_end); };
  Bytes longer = good;
  longer.push_back('x');
  const char* NotPlain = "is damaged (a name that is not a plain file name)";
  struct Case {
    const char* name;
    Bytes bytes;
    const char* says;
  } cases[] = {
      {"empty", {}, "is not the game's data"},
      {"another file", Of("<!doctype html><title>404</title>"), "is not the game's data"},
      {"cut in the magic", Of("TWP"), "is not the game's data"},
      {"cut in the count", Of("TWPK\x01"), "is not the game's data"},
      {"cut in the index", Bytes(good.begin(), good.begin() + 12), "is cut short"},
      {"cut in the last file", cut(1), "is cut short (in put.wav)"},
      {"a length past the end", Raw(1, {{"a.png", 0xffffffffu}}, "abc"), "is cut short (in a.png)"},
      {"a name past the end", Of(std::string("TWPK\x01\0\0\0\xff" "abcdefgh", 17)), "is cut short"},
      {"a count the pack cannot hold", Raw(0xffffffffu, {{"a.png", 1}}, "a"), "is cut short"},
      {"bytes after the last file", longer, "is damaged (bytes after its last file)"},
      {"a name given twice", Raw(2, {{"a.png", 1}, {"a.png", 1}}, "ab"), "is damaged (a name given twice)"},
      {"names out of order", Raw(2, {{"b.png", 1}, {"a.png", 1}}, "ab"), "is damaged (names out of order)"},
      {"an empty name", Raw(1, {{"", 1}}, "a"), "is damaged (an empty name)"},
      {"a name with a folder", Raw(1, {{"../a.png", 1}}, "a"), NotPlain},
      {"a name of the folder above", Raw(1, {{"..", 1}}, "a"), NotPlain},
      {"a NUL in a name", Raw(1, {{std::string("a\0b", 3), 1}}, "a"), NotPlain},
  };
  for (const Case& c : cases) {
    DataPack pack;
    ASSERT_TRUE(pack.Read(good.data(), good.size(), &why));
    // A copy of exactly the case's bytes, so that a read past them is a
    // read past an allocation.
    Bytes bytes = c.bytes;
    why.clear();
    EXPECT_FALSE(pack.Read(bytes.data(), bytes.size(), &why)) << c.name;
    EXPECT_EQ(why, c.says) << c.name;
    EXPECT_TRUE(pack.Names().empty()) << c.name << ": a refused pack holds no file";
    EXPECT_EQ(pack.Open("back.png"), nullptr) << c.name;
  }
}

TEST(DataPack, TheWriterRefusesNamesThePackCannotHold) {
  struct Case {
    const char* name;
    std::vector<DataPackFile> files;
    const char* says;
  } cases[] = {
      {"a name longer than 255 bytes", {{std::string(256, 'a'), {}}}, "a name longer than 255 bytes"},
      {"a name given twice", {{"a.png", {}}, {"b.png", {}}, {"a.png", {}}}, "\"a.png\": a name given twice"},
      {"an empty name", {{"", {}}}, "\"\": an empty name"},
      {"a name with a folder", {{"sub/a.png", {}}}, "\"sub/a.png\": a name that is not a plain file name"},
  };
  for (const Case& c : cases) {
    Bytes pack;
    std::string why;
    EXPECT_FALSE(WriteDataPack(c.files, &pack, &why)) << c.name;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
  }
  // The longest name the format holds is packed.
  Bytes pack;
  std::string why;
  EXPECT_TRUE(WriteDataPack({{std::string(255, 'a'), Of("x")}}, &pack, &why)) << why;
  DataPack read;
  EXPECT_TRUE(read.Read(pack.data(), pack.size(), &why)) << why;
  EXPECT_TRUE(read.Has(std::string(255, 'a')));
}

}  // namespace
