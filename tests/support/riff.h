// RIFF/WAVE files for tests: a byte builder that writes them (well-formed or
// deliberately broken) and one reader that walks their chunks.
//
// The writers make exactly the bytes asked for, so a test can declare a
// chunk longer than its payload or leave the format out. The reader is
// lenient where recordings need it: a "data" chunk whose declared size is
// zero or runs past the end (a recording still being written) holds
// everything to the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace twtest {

// Little-endian byte builder.
class Bytes {
 public:
  std::vector<uint8_t> data;

  Bytes& Tag(const char* fourChars);
  Bytes& U16(uint32_t value);
  Bytes& U32(uint32_t value);
  Bytes& Fill(size_t n, uint8_t value);
  Bytes& Append(const Bytes& more);
  Bytes& Append(const void* bytes, size_t n);
};

// A "fmt " chunk: audio format, channels, rate, bits, then `extra` bytes
// (declared in the chunk size, so 2 gives an 18-byte chunk).
Bytes FmtChunk(uint32_t audioFormat, uint32_t channels, uint32_t hertz, uint32_t bits,
               uint32_t extra = 0);
// A chunk whose declared size is that of its payload.
Bytes Chunk(const char* tag, const Bytes& payload);
// A chunk that declares `declared` bytes but carries only `payload`.
Bytes ChunkDeclaring(const char* tag, uint32_t declared, const Bytes& payload);
// "RIFF", size, "WAVE", then the chunks as given.
std::vector<uint8_t> Riff(const std::vector<Bytes>& chunks);
// A well-formed PCM file: fmt, then data of `dataBytes` bytes of a pattern.
std::vector<uint8_t> PcmWav(uint32_t channels, uint32_t bits, uint32_t hertz, uint32_t dataBytes);
// A 16-bit mono WAV of a sine tone (amplitude 1 is full scale).
std::vector<uint8_t> ToneWav(double frequency, int32_t frames, uint32_t hertz = 44100,
                             double amplitude = 0.5);

// What ReadWav found: the format's fields and the 16-bit samples of the
// "data" chunk, interleaved as stored (empty when bits is not 16).
struct WavContents {
  int channels = 0;
  int hertz = 0;
  int bits = 0;
  std::vector<int16_t> samples;
};

// Walks the chunks of a RIFF/WAVE file (plain or extensible format). False
// when the bytes are not RIFF/WAVE or hold no "data" chunk after "fmt ".
bool ReadWav(const std::string& bytes, WavContents* out);

}  // namespace twtest
