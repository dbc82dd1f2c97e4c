#include "tests/audio/support/sound_fixtures.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

Bytes& Bytes::Tag(const char* fourChars) { return Append(fourChars, 4); }

Bytes& Bytes::U16(uint32_t value) {
  data.push_back(value & 0xff);
  data.push_back((value >> 8) & 0xff);
  return *this;
}

Bytes& Bytes::U32(uint32_t value) {
  U16(value & 0xffff);
  return U16(value >> 16);
}

Bytes& Bytes::Fill(size_t n, uint8_t value) {
  data.insert(data.end(), n, value);
  return *this;
}

Bytes& Bytes::Append(const Bytes& more) { return Append(more.data.data(), more.data.size()); }

Bytes& Bytes::Append(const void* bytes, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  data.insert(data.end(), p, p + n);
  return *this;
}

Bytes FmtChunk(uint32_t audioFormat, uint32_t channels, uint32_t hertz, uint32_t bits,
               uint32_t extra) {
  uint32_t blockAlign = channels * (bits / 8);
  Bytes body;
  body.U16(audioFormat).U16(channels).U32(hertz).U32(hertz * blockAlign).U16(blockAlign).U16(bits);
  body.Fill(extra, 0xEE);
  return Chunk("fmt ", body);
}

Bytes Chunk(const char* tag, const Bytes& payload) {
  return ChunkDeclaring(tag, static_cast<uint32_t>(payload.data.size()), payload);
}

Bytes ChunkDeclaring(const char* tag, uint32_t declared, const Bytes& payload) {
  Bytes chunk;
  chunk.Tag(tag).U32(declared).Append(payload);
  return chunk;
}

std::vector<uint8_t> Riff(const std::vector<Bytes>& chunks) {
  Bytes body;
  body.Tag("WAVE");
  for (const Bytes& c : chunks) body.Append(c);
  Bytes file;
  file.Tag("RIFF").U32(static_cast<uint32_t>(body.data.size())).Append(body);
  return file.data;
}

std::vector<uint8_t> PcmWav(uint32_t channels, uint32_t bits, uint32_t hertz, uint32_t dataBytes) {
  Bytes pcm;
  for (uint32_t i = 0; i < dataBytes; ++i) pcm.data.push_back(static_cast<uint8_t>(i * 7 + 1));
  return Riff({FmtChunk(1, channels, hertz, bits), Chunk("data", pcm)});
}

std::vector<uint8_t> ToneWav(double frequency, int32_t frames, uint32_t hertz, double amplitude) {
  Bytes pcm;
  const double step = 2 * M_PI * frequency / hertz;
  for (int32_t i = 0; i < frames; ++i) {
    int32_t v = static_cast<int32_t>(std::lround(32767 * amplitude * std::sin(step * i)));
    pcm.U16(static_cast<uint32_t>(v) & 0xffff);
  }
  return Riff({FmtChunk(1, 1, hertz, 16), Chunk("data", pcm)});
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tw-audio-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) std::abort();
  root_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TempDir::Path(const std::string& name) const { return root_ + "/" + name; }

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::string path = Path(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string MakeOgg(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& wav) {
  std::string source = dir.Write(name + ".source.wav", wav);
  std::string target = dir.Path(name);
  std::string command = "oggenc -Q -o '" + target + "' '" + source + "'";
  return std::system(command.c_str()) == 0 ? target : "";
}

namespace {

// No monitor and no window: the host then asks GLFW nothing at construction.
class HeadlessPlatform : public HostPlatform {
 public:
  std::vector<QzVideoMode> VideoModes() override { return {}; }
  bool CurrentVideoMode(QzVideoMode*) override { return false; }
};

GlobalRef<gxtkAudio> testDevice;

}  // namespace

QzGlfwGame* TestHost() {
  static HeadlessPlatform platform;
  static QzGlfwGame* host = new QzGlfwGame(&platform);
  return host;
}

gxtkAudio* TestDevice() {
  if (!testDevice) {
    GcInit();
    TestHost();
    testDevice = GcNew<gxtkAudio>();
  }
  return testDevice;
}

void UseOpenAlConfig(const TempDir& dir, const std::string& text) {
  std::string path = dir.Write("alsoft.conf", std::vector<uint8_t>(text.begin(), text.end()));
  setenv("ALSOFT_CONF", path.c_str(), 1);
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
