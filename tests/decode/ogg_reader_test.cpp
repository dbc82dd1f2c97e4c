// The Ogg Vorbis reader over real files made with oggenc.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "decode/ogg_reader.h"
#include "host/glfw_game.h"
#include "tests/decode/support/sound_files.h"
#include "tests/support/host/fake_platform.h"

namespace {

std::vector<uint8_t> FileBytes(const std::string& path) {
  const std::string bytes = twtest::ReadFile(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void ReadFile(const std::string& path, Decoded* out) { DecodeWith(ReadOggSound, path, out); }

class OggReader : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempFolder;
    // Encoded once for the whole suite, as most tests here only read it. If oggenc fails the path
    // is empty, which the first test reports through its own assertion.
    tone = MakeOgg(*dir, "tone.ogg", ToneWav(440, 10000, 22050));
  }
  static void TearDownTestSuite() { delete dir; }
  static TempFolder* dir;
  static std::string tone;
};
TempFolder* OggReader::dir;
std::string OggReader::tone;

// 10000 mono frames: room for 4096 samples, doubled after the first and
// second full calls, so the buffer ends at 16384 samples.
TEST_F(OggReader, MonoToneLoadsWithDoubledBuffer) {
  ASSERT_FALSE(tone.empty()) << "oggenc failed";
  Decoded d;
  ReadFile(tone, &d);
  ASSERT_NE(d.data, nullptr);
  EXPECT_EQ(d.length, 10000);
  EXPECT_EQ(d.channels, 1);
  EXPECT_EQ(d.format, 2);
  EXPECT_EQ(d.hertz, 22050);
  // 16384 samples of 2 bytes are 32768 bytes. The allocator may round a request up a little, so
  // the upper bound leaves 64 bytes of slack; one more doubling, or a buffer trimmed to 10000
  // samples, would fall outside the range.
  size_t room = malloc_usable_size(d.data);
  EXPECT_GE(room, 16384u * 2);
  EXPECT_LT(room, 16384u * 2 + 64);
  // Lossy, but still the tone: compare the middle against the sine.
  const int16_t* pcm = static_cast<const int16_t*>(d.data);
  double worst = 0;
  // The ends of the tone are left out, and the middle 6000 samples may stray by at most 0.05 of
  // full scale from a sine of amplitude 0.5.
  for (int i = 2000; i < 8000; ++i) {
    double want = 0.5 * std::sin(2 * M_PI * 440 * i / 22050.0);
    worst = std::fmax(worst, std::fabs(pcm[i] / 32767.0 - want));
  }
  EXPECT_LT(worst, 0.05);
}

TEST_F(OggReader, StereoStreamInterleaves) {
  Bytes pcm;
  // Left is 8000 and right is -8000, whose 16-bit two's complement pattern is 57536.
  for (int i = 0; i < 5000; ++i) pcm.U16(8000).U16(static_cast<uint32_t>(-8000) & 0xffff);
  std::string path = MakeOgg(*dir, "stereo.ogg", Riff({FmtChunk(1, 2, 44100, 16), Chunk("data", pcm)}));
  ASSERT_FALSE(path.empty());
  Decoded d;
  ReadFile(path, &d);
  ASSERT_NE(d.data, nullptr);
  EXPECT_EQ(d.length, 5000);
  EXPECT_EQ(d.channels, 2);
  const int16_t* s = static_cast<const int16_t*>(d.data);
  // Frame 2500 lies mid-stream, at indices 5000 (left) and 5001 (right). Half the encoded level as
  // threshold allows for lossy coding, while swapped or mixed channels would still fail.
  EXPECT_GT(s[2 * 2500], 4000);
  EXPECT_LT(s[2 * 2500 + 1], -4000);
}

TEST_F(OggReader, CorruptStreamsAreNull) {
  const std::vector<uint8_t> good = FileBytes(tone);
  ASSERT_GT(good.size(), 200u);
  std::vector<uint8_t> badHeader = good;
  // XOR with a nonzero value changes each of the 64 bytes, so the page's opening "OggS" mark is
  // gone too.
  for (size_t i = 0; i < 64; ++i) badHeader[i] ^= 0x5a;
  std::vector<uint8_t> badSetup = good;
  // Starting at 60 leaves the 58-byte first page whole (27 bytes of page header, 1 of segment
  // table, 30 of identification packet), so the damage is met only in the headers after it.
  for (size_t i = 60; i < 160 && i < good.size(); ++i) badSetup[i] = 0xff;
  std::vector<uint8_t> noise(4000);
  // A fixed sequence, so the same noise is tried on each run.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"header", badHeader},
               {"setup", badSetup},
               {"noise", noise},
               {"a WAV", PcmWav(1, 16, 8000, 100)},
               {"empty", {}},
               {"first page only", std::vector<uint8_t>(good.begin(), good.begin() + 58)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d;
    ReadFile(dir->Write("bad.ogg", c.bytes), &d);
    EXPECT_EQ(d.data, nullptr);
  }
}

// Streams joined one after the other (a chained file): only the first is
// decoded, with its own channel count, whatever follows.
TEST_F(OggReader, ChainedFileGivesItsFirstStream) {
  // Frame count and channel count both differ from the mono tone's, so decoding the wrong stream,
  // or running on into the second, shows in the results. The rate is 22050 in both and cannot tell
  // them apart.
  Bytes pcm;
  for (int i = 0; i < 3000; ++i) pcm.U16(1000).U16(2000);
  std::string stereo =
      MakeOgg(*dir, "chain-stereo.ogg", Riff({FmtChunk(1, 2, 22050, 16), Chunk("data", pcm)}));
  ASSERT_FALSE(stereo.empty());
  std::vector<uint8_t> mono = FileBytes(tone), two = FileBytes(stereo);
  struct {
    const char* name;
    std::vector<uint8_t> first, second;
    int32_t frames, channels;
  } cases[] = {{"mono then stereo", mono, two, 10000, 1}, {"stereo then mono", two, mono, 3000, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> joined = c.first;
    joined.insert(joined.end(), c.second.begin(), c.second.end());
    Decoded d;
    ReadFile(dir->Write("chain.ogg", joined), &d);
    ASSERT_NE(d.data, nullptr);
    EXPECT_EQ(d.length, c.frames);
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.hertz, 22050);
  }
}

// Through the host: the .ogg extension in any case picks this decoder.
TEST_F(OggReader, HostReadsOggByExtension) {
  std::string upper = dir->Write("TONE.OGG", twtest::ReadFile(tone));
  int32_t length = 0, channels = 0, format = 0, hertz = 0;
  void* data = twtest::HeadlessHost()->ReadSoundData(String::FromUtf8(upper), &length, &channels,
                                                     &format, &hertz);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(length, 10000);
  EXPECT_EQ(format, 2);
  // The caller owns the decoded buffer and releases it with the C allocator.
  std::free(data);
}

}  // namespace
