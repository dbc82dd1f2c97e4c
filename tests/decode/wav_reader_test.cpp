// The RIFF/WAVE reader over small fixture files, and the host's choice of
// decoder by extension.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "decode/sound_decoder.h"
#include "decode/wav_reader.h"
#include "runtime/sanitizers.h"
#include "host/glfw_game.h"
#include "tests/decode/support/sound_files.h"
#include "tests/support/host/fake_platform.h"

// Records the largest allocation request and can refuse large ones, to see
// that a lying data size is refused before it is allocated. Everything else
// goes to the C library's allocator unchanged.
#if !TW_ADDRESS_SANITIZER
#define TW_WATCH_MALLOC 1
// glibc's own entry point to its allocator; calling malloc from the replacement below would
// recurse without end.
extern "C" void* __libc_malloc(size_t n);
namespace {
// Atomic because any thread may allocate, and constant-initialised, so both are ready for
// allocations made before the dynamic initialisers run.
std::atomic<size_t> largestRequest{0};
std::atomic<size_t> refuseAbove{SIZE_MAX};
}  // namespace
// Takes the place of malloc for the whole test program, not just for the reader. calloc and
// realloc do not pass through it, so their requests are neither recorded nor refused.
extern "C" void* malloc(size_t n) {
  size_t seen = largestRequest.load();
  // Raises the maximum without a lock. A failed exchange reloads seen: with n = 500 and seen =
  // 100, if another thread stores 800 first, seen becomes 800 and the loop ends with 800 kept.
  while (n > seen && !largestRequest.compare_exchange_weak(seen, n)) {
  }
  return n > refuseAbove.load() ? nullptr : __libc_malloc(n);
}
#endif

namespace {

void ReadFile(const std::string& path, Decoded* out) { DecodeWith(ReadWavSound, path, out); }

// Bytes run 5, 18, 31 and so on. As 13 is odd, no value repeats within 256 bytes, so lost or
// shifted bytes show up in a comparison.
Bytes Pattern(size_t n) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) b.data.push_back(static_cast<uint8_t>(i * 13 + 5));
  return b;
}

// n must not exceed the size, since resize would then pad with zeros instead of cutting.
std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, size_t n) {
  bytes.resize(n);
  return bytes;
}

// length counts frames, not bytes, and format is the bytes per sample of one channel: 176400 bytes
// of 16-bit stereo are 44100 frames with format 2. The four numbers are checked only when loads is
// true; refused rows hold zeros as filler.
struct WavCase {
  const char* name;
  std::vector<uint8_t> file;
  bool loads;
  int32_t length, channels, format, hertz;
};

std::vector<WavCase> WavCases() {
  Bytes list;
  list.Tag("INFO").Tag("ISFT").U32(3).Fill(3, 'x');  // odd size: no pad byte
  // Some numbers behind the rows: 7 bytes of 4-byte frames make 1 frame, the odd 3 bytes not
  // counting. A plain header is 44 bytes with fmt's body at 20 to 35 and the data size at 40 to
  // 43, so cuts at 30 and 42 land inside them. The rate 0x80001F40 would turn negative in the
  // int32_t result. Empty data still loads, with a length of 0 and a pointer that is not null.
  return {
      {"8-bit mono", PcmWav(1, 8, 22050, 100), true, 100, 1, 1, 22050},
      {"16-bit mono", PcmWav(1, 16, 11025, 200), true, 100, 1, 2, 11025},
      {"8-bit stereo", PcmWav(2, 8, 8000, 200), true, 100, 2, 1, 8000},
      {"16-bit stereo one second", PcmWav(2, 16, 44100, 176400), true, 44100, 2, 2, 44100},
      {"partial last frame", PcmWav(2, 16, 44100, 7), true, 1, 2, 2, 44100},
      {"LIST before data",
       Riff({FmtChunk(1, 1, 8000, 8), Chunk("LIST", list), Chunk("data", Pattern(50))}), true, 50,
       1, 1, 8000},
      {"18-byte fmt", Riff({FmtChunk(1, 2, 8000, 16, 2), Chunk("data", Pattern(40))}), true, 10, 2,
       2, 8000},
      {"empty data", Riff({FmtChunk(1, 1, 8000, 8), Chunk("data", Bytes())}), true, 0, 1, 1, 8000},
      {"24-bit passes through", PcmWav(1, 24, 8000, 30), true, 10, 1, 3, 8000},
      {"fmt not first", Riff({Chunk("LIST", list), FmtChunk(1, 1, 8000, 8), Chunk("data", Pattern(8))}),
       false, 0, 0, 0, 0},
      {"audio format 3", Riff({FmtChunk(3, 1, 8000, 32), Chunk("data", Pattern(8))}), false, 0, 0, 0,
       0},
      {"no data chunk", Riff({FmtChunk(1, 1, 8000, 8), Chunk("LIST", list)}), false, 0, 0, 0, 0},
      {"truncated data", Riff({FmtChunk(1, 1, 8000, 8), ChunkDeclaring("data", 1000, Pattern(10))}),
       false, 0, 0, 0, 0},
      {"lower-case tag", Riff({FmtChunk(1, 1, 8000, 8), Chunk("DATA", Pattern(8))}), false, 0, 0, 0,
       0},
      {"zero channels", Riff({FmtChunk(1, 0, 8000, 16), Chunk("data", Pattern(8))}), false, 0, 0, 0,
       0},
      {"4 bits per sample", Riff({FmtChunk(1, 1, 8000, 4), Chunk("data", Pattern(8))}), false, 0, 0,
       0, 0},
      {"rate 0", Riff({FmtChunk(1, 1, 0, 8), Chunk("data", Pattern(8))}), false, 0, 0, 0, 0},
      {"rate past 2^31", Riff({FmtChunk(1, 1, 0x80001F40u, 8), Chunk("data", Pattern(8))}), false, 0,
       0, 0, 0},
      {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0, 0, 0, 0},
      {"cut inside fmt", Prefix(PcmWav(1, 8, 8000, 8), 30), false, 0, 0, 0, 0},
      {"cut inside data size", Prefix(PcmWav(1, 8, 8000, 8), 42), false, 0, 0, 0, 0},
      {"empty file", {}, false, 0, 0, 0, 0},
  };
}

TEST(WavReader, CasesTable) {
  TempFolder dir;
  for (const WavCase& c : WavCases()) {
    SCOPED_TRACE(c.name);
    Decoded d;
    ReadFile(dir.Write("case.wav", c.file), &d);
    // A refusal is told by the null pointer alone; what the reader leaves in the outputs is not
    // part of the check.
    if (!c.loads) {
      EXPECT_EQ(d.data, nullptr);
      continue;
    }
    ASSERT_NE(d.data, nullptr);
    EXPECT_EQ(d.length, c.length);
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.format, c.format);
    EXPECT_EQ(d.hertz, c.hertz);
  }
}

// The bytes arrive as stored, and the extra bytes of a long fmt chunk are
// skipped rather than taken for the next chunk.
TEST(WavReader, DataArrivesUnconverted) {
  TempFolder dir;
  Bytes pcm = Pattern(40);
  // The extra sizes cover the plain 16-byte fmt, then bodies of 18 and 22 bytes.
  for (uint32_t extra : {0u, 2u, 6u}) {
    SCOPED_TRACE(extra);
    Decoded d;
    ReadFile(dir.Write("x.wav", Riff({FmtChunk(1, 2, 8000, 16, extra), Chunk("data", pcm)})), &d);
    ASSERT_NE(d.data, nullptr);
    EXPECT_EQ(std::memcmp(d.data, pcm.data.data(), pcm.data.size()), 0);
  }
}

// A reader over a pipe cannot ask the file's size; it must still refuse a
// short data chunk and read a good one whole.
TEST(WavReader, ReadsFromAPipe) {
  TempFolder dir;
  // 300000 bytes exceed the 64 KiB a Linux pipe holds by default, so the reader has to keep
  // reading while cat is still writing. At 4 bytes a frame they make 75000 frames.
  std::vector<uint8_t> good = PcmWav(2, 16, 44100, 300000);
  std::string path = dir.Write("pipe.wav", good);
  // A popen stream has to be closed with pclose, so the reader is called directly instead of
  // through DecodeWith, which opens a path and uses fclose.
  std::FILE* pipe = popen(("cat '" + path + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  Decoded d;
  d.data = ReadWavSound(pipe, &d.length, &d.channels, &d.format, &d.hertz);
  pclose(pipe);
  ASSERT_NE(d.data, nullptr);
  EXPECT_EQ(d.length, 75000);
  // The data chunk comes last in the file, so its final 300000 bytes are the expected samples.
  EXPECT_EQ(std::memcmp(d.data, good.data() + good.size() - 300000, 300000), 0);

  // Declares almost 2 GiB, just under the int32_t limit, over 10 real bytes. With no file size to
  // compare against, the shortage shows only when the pipe runs dry.
  path = dir.Write("short.wav",
                   Riff({FmtChunk(1, 1, 8000, 8), ChunkDeclaring("data", 0x7ffffff0u, Pattern(10))}));
  pipe = popen(("cat '" + path + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  Decoded lying;
  lying.data = ReadWavSound(pipe, &lying.length, &lying.channels, &lying.format, &lying.hertz);
  pclose(pipe);
  EXPECT_EQ(lying.data, nullptr);
}

#if TW_WATCH_MALLOC
TEST(WavReader, LyingDataSizeIsNotAllocated) {
  TempFolder dir;
  std::string path = dir.Write(
      "liar.wav", Riff({FmtChunk(1, 2, 44100, 16), ChunkDeclaring("data", 0x40000000u, Pattern(64))}));
  // Reset after the fixture is written, so the allocations made to build it don't count.
  largestRequest = 0;
  Decoded d;
  ReadFile(path, &d);
  EXPECT_EQ(d.data, nullptr);
  // The chunk claims 0x40000000 bytes, 1 GiB. A limit of 1 MiB leaves room for stream buffers and
  // other small requests while still catching an allocation of the claimed size.
  EXPECT_LT(largestRequest.load(), size_t{1} << 20);
}

TEST(WavReader, FailedAllocationIsNull) {
  TempFolder dir;
  std::string path = dir.Write("big.wav", PcmWav(2, 16, 44100, 200000));
  // Set only once the file exists, because building its 200000 bytes needs larger blocks than
  // this. The reader's small requests still succeed and the one for the samples is refused.
  refuseAbove = 100000;
  Decoded d;
  ReadFile(path, &d);
  // Lifted before the check, so that nothing after the read runs under the limit.
  refuseAbove = SIZE_MAX;
  EXPECT_EQ(d.data, nullptr);
}
#endif

// ---- IMA ADPCM

// A mono IMA ADPCM "fmt " chunk with its two extra fields.
Bytes AdpcmFmt(uint32_t blockAlign, uint32_t channels = 1, uint32_t bits = 4) {
  Bytes fmt;
  // 0x11 is the WAVE format tag of IMA ADPCM. The last field is the samples per block: one in the
  // 4-byte head and two per byte after it, so a 6-byte block gives (6 - 4) * 2 + 1 = 5. With
  // blockAlign 0 the unsigned subtraction wraps and the field means nothing, which suits a row
  // that must be refused.
  fmt.U16(0x11).U16(channels).U32(22050).U32(11100).U16(blockAlign).U16(bits).U16(2).U16(
      (blockAlign - 4) * 2 + 1);
  return Chunk("fmt ", fmt);
}

// Gives the sound's true frame count, by which the reader drops the padding that fills up the last
// block.
Bytes FactChunk(uint32_t frames) {
  Bytes fact;
  fact.U32(frames);
  return Chunk("fact", fact);
}

// One block: head sample 1000, step index 0, then the codes 7, F, 0, 8.
// By hand: at step 7, code 7 gives +(0 + 7 + 3 + 1) = 1011 and index 8
// (step 16); F gives -(2 + 16 + 8 + 4) = 981, index 16 (step 34); 0 gives
// +4 = 985, index 15 (step 31); 8 gives -3 = 982, index 14.
Bytes KnownBlock() {
  Bytes block;
  // The head is the first sample in 2 little-endian bytes, the step index in byte 2 and a zero in
  // byte 3. Codes are taken low half first, so 0xF7 is 7 then F, and 0x80 is 0 then 8.
  block.U16(1000).U16(0);
  block.data.push_back(0xF7);
  block.data.push_back(0x80);
  return block;
}
const std::vector<int16_t> KnownSamples = {1000, 1011, 981, 985, 982};

// A block at the largest step (32767, change 61436) that pushes past both
// ends: codes 7, F, F, 0.
Bytes ClampingBlock() {
  Bytes block;
  block.U16(32767).U16(88);
  block.data.push_back(0xF7);
  // The first 7 stays clamped at 32767 and the index stays at 88. F gives 32767 - 61436 = -28669,
  // the next F clamps at -32768, and 0 adds an eighth of the step, 4095, for -28673.
  block.data.push_back(0x0F);
  return block;
}

// Takes length as the sample count, which holds for 16-bit mono only; stereo would yield half the
// samples.
std::vector<int16_t> Samples(const Decoded& d) {
  const int16_t* s = static_cast<const int16_t*>(d.data);
  return std::vector<int16_t>(s, s + d.length);
}

TEST(WavReader, AdpcmDecodesToSixteenBitSamples) {
  TempFolder dir;
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<int16_t> samples;
  };
  Bytes twoBlocks = KnownBlock();
  twoBlocks.Append(KnownBlock());
  Bytes partialLast = KnownBlock();
  partialLast.Append(KnownBlock().data.data(), 5);  // a head and one byte: 3 samples
  Bytes headOnly = KnownBlock();
  headOnly.Append(KnownBlock().data.data(), 3);  // shorter than a head: no sample
  const std::vector<int16_t> twice = {1000, 1011, 981, 985, 982, 1000, 1011, 981, 985, 982};
  // The fact count can shorten the sound but not lengthen it: 7 keeps 5 samples of the first block
  // and 2 of the second, while 99 over a single block still gives 5.
  const Case cases[] = {
      {"one block", Riff({AdpcmFmt(6), Chunk("data", KnownBlock())}), KnownSamples},
      {"values clamp at both ends", Riff({AdpcmFmt(6), Chunk("data", ClampingBlock())}),
       {32767, 32767, -28669, -32768, -28673}},
      {"each block starts on its head", Riff({AdpcmFmt(6), Chunk("data", twoBlocks)}), twice},
      {"fact cuts the last block's padding",
       Riff({AdpcmFmt(6), FactChunk(7), Chunk("data", twoBlocks)}),
       {1000, 1011, 981, 985, 982, 1000, 1011}},
      {"fact longer than the blocks", Riff({AdpcmFmt(6), FactChunk(99), Chunk("data", KnownBlock())}),
       KnownSamples},
      {"a shorter last block", Riff({AdpcmFmt(6), Chunk("data", partialLast)}),
       {1000, 1011, 981, 985, 982, 1000, 1011, 981}},
      {"a last block shorter than its head", Riff({AdpcmFmt(6), Chunk("data", headOnly)}),
       KnownSamples},
      {"empty data", Riff({AdpcmFmt(6), Chunk("data", Bytes())}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d;
    ReadFile(dir.Write("adpcm.wav", c.file), &d);
    // Holds for the empty data row too: a sound with no samples is a successful load, and null is
    // kept for refusals.
    ASSERT_NE(d.data, nullptr);
    EXPECT_EQ(d.channels, 1);
    EXPECT_EQ(d.format, 2);
    EXPECT_EQ(d.hertz, 22050);
    EXPECT_EQ(Samples(d), c.samples);
  }
}

TEST(WavReader, DamagedAdpcmIsRefused) {
  TempFolder dir;
  Bytes badIndex = KnownBlock();
  // Byte 2 is the step index. The IMA step table has 89 entries, 0 to 88, so 89 is the first value
  // past its end.
  badIndex.data[2] = 89;
  Bytes secondBad = KnownBlock();
  // The first block is good, so checking the index of the opening block alone would not catch this
  // one.
  secondBad.Append(badIndex);
  // A 4-byte block has a head and no codes, and 4097 is one past the largest block accepted. The
  // two short chunks declare 600 and 4 bytes but hold 6 and 0.
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"step index past 88", Riff({AdpcmFmt(6), Chunk("data", badIndex)})},
      {"step index past 88 in a later block", Riff({AdpcmFmt(6), Chunk("data", secondBad)})},
      {"stereo", Riff({AdpcmFmt(6, 2), Chunk("data", KnownBlock())})},
      {"8 bits a code", Riff({AdpcmFmt(6, 1, 8), Chunk("data", KnownBlock())})},
      {"a block no longer than its head", Riff({AdpcmFmt(4), Chunk("data", KnownBlock())})},
      {"a block of 0 bytes", Riff({AdpcmFmt(0), Chunk("data", KnownBlock())})},
      {"a block past 4096 bytes", Riff({AdpcmFmt(4097), Chunk("data", KnownBlock())})},
      {"data cut short", Riff({AdpcmFmt(6), ChunkDeclaring("data", 600, KnownBlock())})},
      {"fact cut short", Riff({AdpcmFmt(6), ChunkDeclaring("fact", 4, Bytes())})},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    Decoded d;
    ReadFile(dir.Write("bad.wav", file), &d);
    EXPECT_EQ(d.data, nullptr);
  }
}

// Another encoder's file: sox writes IMA ADPCM (with a 20-byte fmt and a
// fact chunk) and decodes it to 16-bit PCM; the reader must agree sample for
// sample over the fact chunk's length (sox's own decoding also keeps the
// last block's padding).
TEST(WavReader, AdpcmAgreesWithSox) {
  TempFolder dir;
  std::string adpcm = dir.Path("sox-adpcm.wav"), pcm = dir.Path("sox-pcm.wav");
  // 0.2 s at 22050 Hz makes the 4410 frames expected below. The sweep from 300 to 2000 Hz varies
  // the slope, so the step index moves through many values, and && stops the second command if
  // encoding fails.
  ASSERT_EQ(std::system(("sox -n -r 22050 -c 1 -e ima-adpcm '" + adpcm +
                         "' synth 0.2 sine 300-2000 vol 0.7 && sox '" + adpcm +
                         "' -e signed-integer -b 16 '" + pcm + "'").c_str()),
            0);
  Decoded ours, theirs;
  ReadFile(adpcm, &ours);
  ReadFile(pcm, &theirs);
  ASSERT_NE(ours.data, nullptr);
  ASSERT_NE(theirs.data, nullptr);
  ASSERT_EQ(ours.length, 4410);
  ASSERT_GE(theirs.length, ours.length);
  // Cuts only the count used for comparing, dropping the padding samples; the buffer is still
  // freed whole by its pointer.
  theirs.length = ours.length;
  EXPECT_EQ(Samples(ours), Samples(theirs));
}

// The host picks the decoder by the lower-cased extension and counts the
// decoded bytes as memory held outside the collector.
TEST(SoundData, DecoderByExtension) {
  TempFolder dir;
  // The same WAV bytes go under each name, so only the name decides the outcome. That is why f.ogg
  // fails: its extension sends WAV data to the Ogg reader.
  std::vector<uint8_t> wav = PcmWav(2, 16, 44100, 176400);
  struct {
    const char* name;
    bool loads;
  } cases[] = {{"a.wav", true}, {"B.WAV", true}, {"c.Wav", true}, {"d.mp3", false},
               {"e.wav.txt", false}, {"wav", false}, {"f.ogg", false}};
  QzGlfwGame* host = twtest::HeadlessHost();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.Write(c.name, wav);
    int32_t length = -1, channels = -1, format = -1, hertz = -1;
    // The counter is shared by the whole process, so each case measures the growth from its own
    // reading. 44100 frames of 4 bytes must add 176400.
    int32_t before = gcExternalBytes.load();
    void* data =
        host->ReadSoundData(String::FromUtf8(path), &length, &channels, &format, &hertz);
    EXPECT_EQ(data != nullptr, c.loads);
    if (data) {
      EXPECT_EQ(length, 44100);
      EXPECT_EQ(channels, 2);
      EXPECT_EQ(format, 2);
      EXPECT_EQ(hertz, 44100);
      EXPECT_EQ(gcExternalBytes.load() - before, 176400);
    }
    std::free(data);
  }
  // One variable serves all four outputs because only the null result matters for a missing file.
  int32_t n;
  EXPECT_EQ(host->ReadSoundData(String::FromUtf8(dir.Path("missing.wav")), &n, &n, &n, &n),
            nullptr);
}

// The extension must match whole and in any letter case: a bare ".wav" counts although nothing
// precedes the dot, and "x.wave" does not pass for merely beginning like one.
TEST(SoundData, KindOfPath) {
  EXPECT_EQ(SoundFileKindOf("x.ogg"), SoundFileKind::Ogg);
  EXPECT_EQ(SoundFileKindOf("X.OGG"), SoundFileKind::Ogg);
  EXPECT_EQ(SoundFileKindOf("x.WaV"), SoundFileKind::Wav);
  EXPECT_EQ(SoundFileKindOf(".wav"), SoundFileKind::Wav);
  EXPECT_EQ(SoundFileKindOf("x.wave"), SoundFileKind::None);
  EXPECT_EQ(SoundFileKindOf(""), SoundFileKind::None);
}

}  // namespace
