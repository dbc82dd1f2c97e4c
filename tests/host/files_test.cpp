// The path scheme, whole-file reads, image decoding and the state file, on
// real files in a temporary folder.
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "host/glfw_game.h"
#include "tests/host/support/host_fakes.h"
#include "tests/host/support/temp_dir.h"
#include "tests/support/host/png_writer.h"

namespace {

// The folder of the running test program, as the scheme should find it.
std::string ProgramDir() {
  // TW_BUILD_DIR wins when it is set and names an existing folder. Both ways give a path without
  // symbolic links, because the tests compare it as text with what the host reports.
  const char* build = std::getenv("TW_BUILD_DIR");
  char resolved[PATH_MAX];
  if (build && realpath(build, resolved)) return resolved;
  // readlink writes no terminating NUL, so the string is built from the returned count. A failure
  // returns -1, which becomes an empty path here.
  ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  std::string path(resolved, n > 0 ? n : 0);
  // The cut drops the last slash too, so "/b/bin/test" gives "/b/bin" and callers add "/data" with
  // its own slash.
  return path.substr(0, path.rfind('/'));
}

// An empty mapped text means the path has the scheme but no place on disk, so the host must answer
// with an empty string.
struct PathCase {
  const char* path;
  const char* mapped;  // "@" stands for the program's folder
};

TEST(PathScheme, MapsTheThreeFoldersBesideTheProgram) {
  const PathCase cases[] = {
      {"kelvaran://data/back.png", "@/data/back.png"},
      {"kelvaran://data/sub/dir/x.txt", "@/data/sub/dir/x.txt"},
      {"kelvaran://internal/save.txt", "@/internal/save.txt"},
      {"kelvaran://external/", "@/external/"},
      {"kelvaran://external/a b.png", "@/external/a b.png"},
      {"kelvaran://cloud/x", ""},
      {"kelvaran:", ""},
      {"kelvaran://data", ""},
      {"kelvaran://Data/x", ""},
      {"scores.txt", "scores.txt"},
      {"/etc/hostname", "/etc/hostname"},
      {"Kelvaran://data/x", "Kelvaran://data/x"},
      {"", ""},
  };
  FakePlatform platform;
  QzGlfwGame host(&platform);
  std::string dir = ProgramDir();
  for (const PathCase& c : cases) {
    std::string expected = c.mapped;
    // With dir "/b", "@/data/back.png" becomes "/b/data/back.png".
    if (!expected.empty() && expected[0] == '@') expected = dir + expected.substr(1);
    EXPECT_EQ(host.MapPath(String::FromUtf8(c.path)).ToUtf8(), expected) << c.path;
  }
  EXPECT_EQ(host.appDir.ToUtf8(), dir);
  EXPECT_EQ(host.internalDir.ToUtf8(), dir + "/internal");
}

// The mapping belongs to the GLFW host. The base class returns even a scheme path unchanged.
TEST(PathScheme, BaseHostLeavesPathsAlone) {
  QzGame host;
  EXPECT_EQ(host.MapPath("kelvaran://data/x"), String("kelvaran://data/x"));
}

class FilesTest : public TempDirTest {
 protected:
  // The order of these two members matters: the host is built with the platform's address, and
  // being declared later it is also destroyed first.
  FakePlatform platform;
  QzGlfwGame host{&platform};
};

TEST_F(FilesTest, OpensMappedDataFilesAndRefusesUnmappablePaths) {
  // This file goes into the program's real data folder, not the temporary one, so the process id
  // keeps two test runs from touching each other's file.
  std::string name = "tw-host-open-" + std::to_string(getpid()) + ".txt";
  std::string real = ProgramDir() + "/data/" + name;
  // The result is ignored because the folder may already exist.
  mkdir((ProgramDir() + "/data").c_str(), 0755);
  WriteBytes(real, "abc");
  std::FILE* f = host.OpenMappedFile(String::FromUtf8("kelvaran://data/" + name), "rb");
  ASSERT_NE(f, nullptr);
  // Three bytes are read into four zeroed ones, so the last stays NUL and ends the text for the
  // comparison.
  char got[4] = {};
  EXPECT_EQ(std::fread(got, 1, 3, f), 3u);
  EXPECT_STREQ(got, "abc");
  std::fclose(f);
  // The fixture's folder does not contain this file, so it is removed by hand.
  std::remove(real.c_str());

  EXPECT_EQ(host.OpenMappedFile("kelvaran://cloud/x", "rb"), nullptr);
  EXPECT_EQ(host.OpenMappedFile("missing.txt", "rb"), nullptr);
  // A NUL inside a path must not cut it short to another file.
  WriteBytes("a", "x");
  // The file "a" exists, so a path cut at the NUL would open it and give a non-null result.
  const uint16_t units[] = {'a', 0, 'b'};
  EXPECT_EQ(host.OpenMappedFile(String::FromUnits(units, 3), "rb"), nullptr);
}

TEST_F(FilesTest, OpensUtf8Names) {
  WriteBytes("h\xC3\xA9llo.txt", "hi");
  // One unit, 0xE9, stands for the two bytes C3 A9 of the name on disk, so the host has to encode
  // the path as UTF-8 before opening it.
  const uint16_t units[] = {'h', 0xE9, 'l', 'l', 'o', '.', 't', 'x', 't'};
  std::FILE* f = host.OpenMappedFile(String::FromUnits(units, 9), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

TEST_F(FilesTest, ReadFileBytesOfEveryChunkBoundary) {
  // Sizes just below, at and just above 4096, plus an exact double, show up a reader that loses or
  // repeats bytes where one block ends and the next begins.
  for (int size : {0, 1, 4095, 4096, 4097, 8192, 10000}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    // i * 7 alone repeats every 256 bytes. Adding i / 256 shifts each block by one, so byte 0 is 0
    // and byte 256 is 1, and a block read twice or out of place is noticed.
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
    WriteBytes("blob.bin", bytes);
    int32_t length = -1;
    int32_t externalBefore = gcExternalBytes.load();
    uint8_t* buffer = host.ReadFileBytes("blob.bin", &length);
    ASSERT_NE(buffer, nullptr) << "even an empty file gives a buffer";
    EXPECT_EQ(length, size);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), bytes);
    EXPECT_EQ(gcExternalBytes.load() - externalBefore, size);
    // The caller owns the buffer. ReadFileBytes has added its size to the collector's external
    // count, so whoever frees it must also take the size off again.
    GcAddExternalBytes(-size);
    std::free(buffer);
  }
}

TEST_F(FilesTest, MissingFilesGiveNullOrEmptyText) {
  // An arbitrary start value shows that a failed read leaves the length alone instead of setting
  // it to 0.
  int32_t length = 12345;
  EXPECT_EQ(host.ReadFileBytes("missing.bin", &length), nullptr);
  EXPECT_EQ(length, 12345);
  EXPECT_EQ(host.ReadFileBytes("kelvaran://nowhere/x", &length), nullptr);
  EXPECT_EQ(host.ReadTextFile("missing.txt"), String());
  EXPECT_EQ(host.ReadStateFile(), String());
  // A folder opens but cannot be read: empty, never a crash.
  mkdir("folder", 0755);
  EXPECT_EQ(host.ReadTextFile("folder"), String());
  int32_t w = -1, h = -1, d = -1;
  EXPECT_EQ(host.ReadImagePixels("missing.png", &w, &h, &d), nullptr);
  EXPECT_EQ(host.ReadImagePixels("folder", &w, &h, &d), nullptr);
  EXPECT_EQ(w, -1);
}

TEST_F(FilesTest, ReadTextFileDecodesMarksAndUtf8) {
  WriteBytes("utf8.txt", "h\xC3\xA9");
  WriteBytes("le.txt", std::string("\xFF\xFEh\0\xE9\0", 6));
  WriteBytes("latin1.txt", "h\xE9");
  // All three files must give these two units: from UTF-8, from UTF-16 after its FF FE mark, and
  // from a lone E9, which is not valid UTF-8 and is taken as one character per byte.
  const uint16_t expected[] = {'h', 0xE9};
  for (const char* name : {"utf8.txt", "le.txt", "latin1.txt"})
    EXPECT_EQ(host.ReadTextFile(name), String::FromUnits(expected, 2)) << name;
}

// ---- [SECTION] State file

TEST_F(FilesTest, StateFileBytesAndRoundTrips) {
  const uint16_t hello[] = {'h', 0xE9, 'l', 'l', 'o'};
  EXPECT_EQ(host.WriteStateFile(String::FromUnits(hello, 5)), 0);
  EXPECT_EQ(ReadBytes(".kelvaranstate"), "\x68\xC3\xA9\x6C\x6C\x6F");
  EXPECT_EQ(host.ReadStateFile(), String::FromUnits(hello, 5));

  const uint16_t wide[] = {0x20AC, 0xD83D, 0xDE00, 'x'};  // euro sign, an emoji
  EXPECT_EQ(host.WriteStateFile(String::FromUnits(wide, 4)), 0);
  // Each half of the surrogate pair is written as its own three bytes, where standard UTF-8 would
  // use four for the whole emoji. The total is 3 + 6 + 1 = 10 bytes.
  EXPECT_EQ(ReadBytes(".kelvaranstate").size(), 3u + 6u + 1u);
  EXPECT_EQ(host.ReadStateFile(), String::FromUnits(wide, 4));

  // Saving an empty text must also clear the ten bytes of the save before it.
  EXPECT_EQ(host.WriteStateFile(String()), 0);
  EXPECT_EQ(ReadBytes(".kelvaranstate"), "");

  // A leading 0xFEFF does not survive the round trip: the reader takes it for a byte order mark
  // and drops it.
  const uint16_t marked[] = {0xFEFF, 'a'};
  EXPECT_EQ(host.WriteStateFile(String::FromUnits(marked, 2)), 0);
  EXPECT_EQ(host.ReadStateFile(), String("a"));
}

TEST_F(FilesTest, StateFileThatIsNotUtf8ReadsBackByteForByte) {
  // FF can never occur in UTF-8 and the final C3 lacks its second byte, so the whole file falls
  // back to one unit per byte.
  WriteBytes(".kelvaranstate", "\xFF\x41\xC3");
  const uint16_t expected[] = {0xFF, 0x41, 0xC3};
  EXPECT_EQ(host.ReadStateFile(), String::FromUnits(expected, 3));
}

TEST_F(FilesTest, StateFileWriteFailures) {
  // Cannot be opened: -1, and nothing changes.
  mkdir(".kelvaranstate", 0755);
  EXPECT_EQ(host.WriteStateFile("abc"), -1);
  // The name has to be free again before the link can be made.
  rmdir(".kelvaranstate");
  // Opens, but the bytes never reach the disk: a full device.
  ASSERT_EQ(symlink("/dev/full", ".kelvaranstate"), 0);
  // The two codes differ: -1 says the file could not be opened, -2 that it was opened but writing
  // its content failed.
  EXPECT_EQ(host.WriteStateFile("abc"), -2);
}

// ---- [SECTION] Images

class ImageTest : public FilesTest {
 protected:
  // A failed load must leave these at -1. A test that loads successfully first has to reset them
  // before checking a failure.
  int32_t w = -1, h = -1, d = -1;
  unsigned char* Load(const char* path) { return host.ReadImagePixels(path, &w, &h, &d); }
};

TEST_F(ImageTest, DecodesWithTheFilesOwnComponents) {
  // The blue pixel has alpha 0 and must still come back as 255, so colours are neither multiplied
  // by alpha nor cleared.
  const unsigned char rgba[3 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                         1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11, 12};
  ASSERT_TRUE(twtest::WritePng("rgba.png", 3, 2, 4, rgba));
  const unsigned char grey[2] = {10, 200};
  ASSERT_TRUE(twtest::WritePng("grey.png", 2, 1, 1, grey));

  int32_t before = gcExternalBytes.load();
  unsigned char* pixels = Load("rgba.png");
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(std::vector<int32_t>({w, h, d}), std::vector<int32_t>({3, 2, 4}));
  EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + 24), std::vector<unsigned char>(rgba, rgba + 24));
  EXPECT_EQ(gcExternalBytes.load() - before, 24);
  std::free(pixels);

  pixels = Load("grey.png");
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(std::vector<int32_t>({w, h, d}), std::vector<int32_t>({2, 1, 1}));
  EXPECT_EQ(pixels[1], 200);
  std::free(pixels);
  // Settles both images at once: 24 bytes for the 3 by 2 RGBA one and 2 for the grey one.
  GcAddExternalBytes(-26);
}

// A PNG whose header claims the given size, and nothing after it.
std::string PngClaiming(uint32_t width, uint32_t height) {
  // PNG stores numbers with the highest byte first, so 13 becomes 00 00 00 0D.
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  std::string png = "\x89PNG\r\n\x1A\n";
  // 13 is the header's payload: four bytes each for width and height and the five added next.
  png += be32(13) + "IHDR" + be32(width) + be32(height);
  png += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
  png += be32(0);                                 // CRC, not checked
  png += be32(0) + "IEND" + be32(0);
  return png;
}

TEST_F(ImageTest, RefusesBrokenFilesAndAbsurdSizes) {
  WriteBytes("garbage.png", "this is not an image at all");
  WriteBytes("empty.png", "");
  WriteBytes("huge.png", PngClaiming(12000, 12000));  // 576 MB decoded
  // At four components this is only 65540 bytes, so the side length is what is absurd here, not
  // the total.
  WriteBytes("wide.png", PngClaiming(16385, 1));
  WriteBytes("truncated.png", PngClaiming(4, 4));
  for (const char* name : {"garbage.png", "empty.png", "huge.png", "wide.png", "truncated.png"}) {
    EXPECT_EQ(Load(name), nullptr) << name;
    // The width stays untouched even where the header could be read and named one.
    EXPECT_EQ(w, -1) << name;
  }
}

// The decoder picks the format by content: a JPEG named .png decodes. One
// that carries an extra Huffman table (for a table slot no scan uses) of 257
// codes would decode too, after the decoder wrote past its code-length list;
// it is refused before the decoder reads it.
TEST_F(ImageTest, JpegUnderAnyNameAndOversizedHuffmanTable) {
  unsigned char rgb[4 * 4 * 3];
  for (size_t i = 0; i < sizeof rgb; ++i) rgb[i] = static_cast<unsigned char>(i * 7);
  ASSERT_TRUE(stbi_write_jpg("back.png", 4, 4, 3, rgb, 90));
  unsigned char* pixels = Load("back.png");
  ASSERT_NE(pixels, nullptr);
  // JPEG loses detail, so only the size and component count are compared, not the pixels.
  EXPECT_EQ(std::vector<int32_t>({w, h, d}), std::vector<int32_t>({4, 4, 3}));
  std::free(pixels);
  GcAddExternalBytes(-4 * 4 * 3);

  // AC table 3: 2 codes of length 15 and 255 of length 16, then 257 symbols.
  std::string table = "\x13" + std::string(14, '\0') + "\x02\xFF" + std::string(257, '\x01');
  // The segment's length counts its own two bytes: 1 + 16 + 257 + 2 = 276, written as 01 14.
  size_t length = table.size() + 2;
  std::string dht = std::string("\xFF\xC4") + static_cast<char>(length >> 8) +
                    static_cast<char>(length & 0xFF) + table;
  std::string jpeg = ReadBytes("back.png");
  // The table goes in just before the scan marker, where a decoder meets it before any image data.
  size_t scan = jpeg.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  WriteBytes("bad.png", jpeg.substr(0, scan) + dht + jpeg.substr(scan));
  // The good image has set these to 4, 4 and 3, so without the reset the check below would fail.
  w = h = d = -1;
  EXPECT_EQ(Load("bad.png"), nullptr);
  EXPECT_EQ(w, -1);
}

}  // namespace
