// Fixtures shared by the audio tests: byte builders for RIFF/WAVE files, a
// sine tone, a temporary folder that cleans up after itself, an Ogg file made
// with oggenc, a desktop host that needs no display, and the one audio device
// of the test process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "host/glfw_game.h"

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

// A "fmt " chunk: audio format, channels, rate, bits, then `extra` zero bytes
// (declared in the chunk size, so 2 gives an 18-byte chunk).
Bytes FmtChunk(uint32_t audioFormat, uint32_t channels, uint32_t hertz, uint32_t bits,
               uint32_t extra = 0);
// A chunk whose declared size is that of its payload.
Bytes Chunk(const char* tag, const Bytes& payload);
// A chunk that declares `declared` bytes but carries only `payload`.
Bytes ChunkDeclaring(const char* tag, uint32_t declared, const Bytes& payload);
// "RIFF", size, "WAVE", then the chunks as given.
std::vector<uint8_t> Riff(const std::vector<Bytes>& chunks);
// A well-formed PCM file: fmt then data of `dataBytes` bytes of pattern.
std::vector<uint8_t> PcmWav(uint32_t channels, uint32_t bits, uint32_t hertz, uint32_t dataBytes);
// A 16-bit mono WAV of a sine tone.
std::vector<uint8_t> ToneWav(double frequency, int32_t frames, uint32_t hertz = 44100,
                             double amplitude = 0.5);

// A fresh folder under the system's temporary folder, removed with its files.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const;
  // Writes the file and returns its path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
};

std::vector<uint8_t> ReadWhole(const std::string& path);

// What a sound reader returned, freed with the reader's allocator.
struct Decoded {
  void* data = nullptr;
  int32_t length = -1, channels = -1, format = -1, hertz = -1;
  ~Decoded() { std::free(data); }
};

// Opens the file and runs one of the readers (ReadWavSound, ReadOggSound) on it.
template <class Reader>
void DecodeWith(Reader reader, const std::string& path, Decoded* out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  out->data = reader(file, &out->length, &out->channels, &out->format, &out->hertz);
  std::fclose(file);
}

// Encodes a 16-bit mono WAV with oggenc; returns the .ogg path ("" on failure).
std::string MakeOgg(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& wav);

// The desktop host without a display: no monitor, no window. Created once;
// it becomes currentHost, whose ReadSoundData the audio device uses.
QzGlfwGame* TestHost();

// The collector set up and the audio device of this process created once
// (after the test has chosen its OpenAL configuration), kept as a root.
gxtkAudio* TestDevice();

// Polls pred every 5 ms for up to timeoutMs; true once it holds.
template <class Pred>
bool WaitUntil(Pred pred, int timeoutMs = 3000);

// Writes an OpenAL Soft configuration file and points ALSOFT_CONF at it;
// must run before the device opens.
void UseOpenAlConfig(const TempDir& dir, const std::string& text);

void SleepMs(int ms);

template <class Pred>
bool WaitUntil(Pred pred, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 5) {
    if (pred()) return true;
    SleepMs(5);
  }
  return pred();
}
