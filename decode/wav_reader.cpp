// The RIFF/WAVE reader. Every read must deliver all its bytes; a short read
// anywhere means a truncated or foreign file and the reader returns null.
#include "decode/wav_reader.h"

#include "decode/adpcm.h"

#include <cstdlib>
#include <cstring>

namespace {

bool ReadExact(std::FILE* file, void* into, size_t n) {
  return std::fread(into, 1, n, file) == n;
}

bool ReadTag(std::FILE* file, char tag[4]) { return ReadExact(file, tag, 4); }

bool ReadU16(std::FILE* file, uint32_t* value) {
  uint8_t b[2];
  if (!ReadExact(file, b, 2)) return false;
  *value = b[0] | (uint32_t(b[1]) << 8);
  return true;
}

bool ReadU32(std::FILE* file, uint32_t* value) {
  uint8_t b[4];
  if (!ReadExact(file, b, 4)) return false;
  *value = b[0] | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  return true;
}

bool ExpectTag(std::FILE* file, const char* want) {
  char tag[4];
  return ReadTag(file, tag) && std::memcmp(tag, want, 4) == 0;
}

// Reads and discards n bytes.
bool Skip(std::FILE* file, uint32_t n) {
  char scratch[4096];
  while (n > 0) {
    size_t step = n < sizeof scratch ? n : sizeof scratch;
    if (!ReadExact(file, scratch, step)) return false;
    n -= static_cast<uint32_t>(step);
  }
  return true;
}

// Bytes between the file position and its end, or -1 when the file cannot
// tell (a pipe).
long long RemainingBytes(std::FILE* file) {
  long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(file);
  if (std::fseek(file, here, SEEK_SET) != 0 || end < here) return -1;
  return static_cast<long long>(end) - here;
}

// Reads a data chunk of the declared size from a file that cannot tell its
// length: the buffer grows with what actually arrives, so a lying size costs
// at most twice the bytes present.
void* ReadGrowing(std::FILE* file, uint32_t size) {
  size_t room = size < 65536 ? size : 65536, have = 0;
  uint8_t* data = static_cast<uint8_t*>(std::malloc(room ? room : 1));
  while (data && have < size) {
    if (have == room) {
      room = (size - room < room) ? size : room * 2;
      uint8_t* grown = static_cast<uint8_t*>(std::realloc(data, room));
      if (!grown) break;
      data = grown;
    }
    if (!ReadExact(file, data + have, room - have)) break;
    have = room;
  }
  if (data && have == size) return data;
  std::free(data);
  return nullptr;
}

// The data chunk's bytes, or null when the file holds fewer than `size`
// (a truncated chunk) or memory runs out.
void* ReadDataChunk(std::FILE* file, uint32_t size) {
  // The device hands OpenAL a byte count of type int; larger is no sound.
  if (size > 0x7fffffffu) return nullptr;
  long long remaining = RemainingBytes(file);
  if (remaining < 0) return ReadGrowing(file, size);
  if (static_cast<unsigned long long>(remaining) < size) return nullptr;
  void* data = std::malloc(size ? size : 1);
  if (data && !ReadExact(file, data, size)) {
    std::free(data);
    return nullptr;
  }
  return data;
}

constexpr uint32_t FormatPcm = 1;
constexpr uint32_t FormatImaAdpcm = 0x11;

struct WavFormat {
  uint32_t audioFormat = 0, channels = 0, hertz = 0, bits = 0, blockAlign = 0;
};

// The header up to and including the "fmt " chunk.
bool ReadFormat(std::FILE* file, WavFormat* fmt) {
  uint32_t riffSize, chunkSize, byteRate;
  if (!ExpectTag(file, "RIFF") || !ReadU32(file, &riffSize) || !ExpectTag(file, "WAVE") ||
      !ExpectTag(file, "fmt ") || !ReadU32(file, &chunkSize) || !ReadU16(file, &fmt->audioFormat) ||
      (fmt->audioFormat != FormatPcm && fmt->audioFormat != FormatImaAdpcm))
    return false;
  if (!ReadU16(file, &fmt->channels) || !ReadU32(file, &fmt->hertz) ||
      !ReadU32(file, &byteRate) || !ReadU16(file, &fmt->blockAlign) || !ReadU16(file, &fmt->bits))
    return false;
  return chunkSize <= 16 || Skip(file, chunkSize - 16);
}

// Reads chunks up to "data" and returns its bytes; null at the end of the
// file or on a truncated chunk. A "fact" chunk on the way gives *frames (the
// length of a compressed sound); it stays as it was without one.
void* FindData(std::FILE* file, uint32_t* size, uint32_t* frames) {
  for (;;) {
    char tag[4];
    if (!ReadTag(file, tag) || !ReadU32(file, size)) return nullptr;
    if (std::memcmp(tag, "data", 4) == 0) return ReadDataChunk(file, *size);
    if (std::memcmp(tag, "fact", 4) == 0 && *size >= 4) {
      if (!ReadU32(file, frames) || !Skip(file, *size - 4)) return nullptr;
      continue;
    }
    if (!Skip(file, *size)) return nullptr;
  }
}

// ---- IMA ADPCM (mono): blocks of a 4-byte head (the first sample as a
// 16-bit value, the step index 0-88, a zero byte) and then two 4-bit codes a
// byte, low half first, each one sample (decode/adpcm.h). Every value the
// codes produce is clamped, so any bytes decode to some sound of the size the
// blocks give.

constexpr uint32_t AdpcmHead = 4;

// Samples in a block of `bytes` (a whole block or the data's last, shorter one).
uint32_t AdpcmBlockFrames(uint32_t bytes) { return bytes < AdpcmHead ? 0 : (bytes - AdpcmHead) * 2 + 1; }

// Decodes `size` bytes of blocks into 16-bit samples, at most `limit` of them
// (the fact chunk's length); null when a block's head is not one.
int16_t* DecodeAdpcm(const uint8_t* data, uint32_t size, uint32_t blockAlign, uint32_t limit,
                     uint32_t* frames) {
  uint64_t total = 0;
  for (uint32_t at = 0; at < size; at += blockAlign)
    total += AdpcmBlockFrames(size - at < blockAlign ? size - at : blockAlign);
  if (total > limit) total = limit;
  if (total > 0x3fffffffu) return nullptr;  // its bytes must count in an int
  int16_t* out = static_cast<int16_t*>(std::malloc(total ? total * 2 : 1));
  if (!out) return nullptr;
  uint64_t made = 0;
  for (uint32_t at = 0; at < size && made < total; at += blockAlign) {
    const uint8_t* block = data + at;
    uint32_t bytes = size - at < blockAlign ? size - at : blockAlign;
    if (bytes < AdpcmHead || block[2] > AdpcmMaxIndex) {
      std::free(out);
      return nullptr;
    }
    AdpcmState state{static_cast<int16_t>(block[0] | block[1] << 8), block[2]};
    out[made++] = static_cast<int16_t>(state.sample);
    for (uint32_t i = AdpcmHead; i < bytes && made < total; ++i) {
      out[made++] = state.Next(block[i] & 15);
      if (made < total) out[made++] = state.Next(block[i] >> 4);
    }
  }
  *frames = static_cast<uint32_t>(made);
  return out;
}

}  // namespace

namespace {

// A mono IMA ADPCM file as 16-bit samples; null for any other layout.
void* ReadAdpcmSound(std::FILE* file, const WavFormat& fmt, int32_t* length, int32_t* channels,
                     int32_t* format, int32_t* hertz) {
  // A block holds its head and at least one byte of codes; 4096 bytes is
  // larger than any encoder writes, and bounds the work a block may ask.
  if (fmt.channels != 1 || fmt.bits != 4 || fmt.blockAlign <= AdpcmHead || fmt.blockAlign > 4096)
    return nullptr;
  if (fmt.hertz == 0 || fmt.hertz > 0x7fffffffu) return nullptr;
  uint32_t size = 0, frames = UINT32_MAX;
  uint8_t* data = static_cast<uint8_t*>(FindData(file, &size, &frames));
  if (!data) return nullptr;
  uint32_t decoded = 0;
  int16_t* pcm = DecodeAdpcm(data, size, fmt.blockAlign, frames, &decoded);
  std::free(data);
  if (!pcm) return nullptr;
  *length = static_cast<int32_t>(decoded);
  *channels = 1;
  *format = 2;
  *hertz = static_cast<int32_t>(fmt.hertz);
  return pcm;
}

}  // namespace

void* ReadWavSound(std::FILE* file, int32_t* length, int32_t* channels, int32_t* format,
                   int32_t* hertz) {
  WavFormat fmt;
  if (!ReadFormat(file, &fmt)) return nullptr;
  if (fmt.audioFormat == FormatImaAdpcm) return ReadAdpcmSound(file, fmt, length, channels, format, hertz);
  uint32_t bytesPerSample = fmt.bits >> 3;
  // A frame size of 0 has no length, and a rate of 0 or one that does not fit
  // the signed output is no rate: refuse them before reading any data.
  if (fmt.channels == 0 || bytesPerSample == 0) return nullptr;
  if (fmt.hertz == 0 || fmt.hertz > 0x7fffffffu) return nullptr;
  uint32_t size = 0, frames = 0;
  void* data = FindData(file, &size, &frames);
  if (!data) return nullptr;
  *length = static_cast<int32_t>(size / (fmt.channels * bytesPerSample));
  *channels = static_cast<int32_t>(fmt.channels);
  *format = static_cast<int32_t>(bytesPerSample);
  *hertz = static_cast<int32_t>(fmt.hertz);
  return data;
}
