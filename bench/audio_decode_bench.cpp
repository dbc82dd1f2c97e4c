// Decode throughput of the sound readers on a 10-second 44100 Hz stereo
// file, side by side with reading the same file's bytes plainly, and (for
// Ogg) with stb_vorbis's own whole-file decoder. Throughput is MB of PCM out
// per second for the decoders and MB of file per second for plain reading;
// the ratios at the end compare each decoder with its peers.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "decode/ogg_reader.h"
#include "decode/wav_reader.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace {

constexpr int Rate = 44100, Seconds = 10;
// MakeFiles fills both before the benchmarks run, as the BM_ functions take no path of their own;
// an empty oggPath marks a failed oggenc.
std::string wavPath, oggPath;

// Writes the low `bytes` bytes of v, lowest first, so the WAV fields come out little-endian on any
// machine: Put(out, 16, 4) gives the bytes 16, 0, 0, 0.
void Put(std::ofstream& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(char((v >> (8 * i)) & 0xff));
}

// A two-tone stereo file: something for the Vorbis encoder to work on.
void MakeFiles(const std::filesystem::path& dir) {
  wavPath = (dir / "bench.wav").string();
  oggPath = (dir / "bench.ogg").string();
  // 441000 frames of 4 bytes (two 16-bit channels) make 1764000 bytes of PCM.
  const uint32_t frames = Rate * Seconds, bytes = frames * 4;
  std::ofstream out(wavPath, std::ios::binary);
  out << "RIFF";
  // The RIFF size leaves out its own 8-byte chunk header: 44 header bytes less 8 is 36, plus the
  // samples.
  Put(out, 36 + bytes, 4);
  out << "WAVEfmt ";
  // The format chunk: 16 bytes long, PCM (1), 2 channels, frames per second, bytes per second;
  // then bytes per frame and bits per sample.
  Put(out, 16, 4), Put(out, 1, 2), Put(out, 2, 2), Put(out, Rate, 4), Put(out, Rate * 4, 4);
  Put(out, 4, 2), Put(out, 16, 2);
  out << "data";
  Put(out, bytes, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    // Going through int keeps negative samples defined: -1 becomes 0xffff, while a negative double
    // has no valid conversion to uint32_t. The steps give tones of about 440 Hz on the left and
    // 294 Hz on the right.
    Put(out, uint32_t(int(9000 * std::sin(i * 0.0627))) & 0xffff, 2);
    Put(out, uint32_t(int(9000 * std::sin(i * 0.0419))) & 0xffff, 2);
  }
  // Closing flushes the stream, without which oggenc could read a file cut short.
  out.close();
  std::string command = "oggenc -Q -o '" + oggPath + "' '" + wavPath + "'";
  if (std::system(command.c_str()) != 0) oggPath.clear();
}

int64_t FileSize(const std::string& path) {
  return static_cast<int64_t>(std::filesystem::file_size(path));
}

void PlainRead(benchmark::State& state, const std::string& path) {
  int64_t size = FileSize(path);
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // Allocated and freed within the timed loop, as the decoders' output is, so both sides bear
    // that cost.
    void* data = std::malloc(size);
    benchmark::DoNotOptimize(std::fread(data, 1, size, f));
    std::fclose(f);
    std::free(data);
  }
  state.SetBytesProcessed(state.iterations() * size);
}

using Reader = void* (*)(std::FILE*, int32_t*, int32_t*, int32_t*, int32_t*);

// The reader leaves the file open for its caller to close and returns a malloc'd buffer that the
// caller frees. The file is closed before the result is checked, so the error path leaves nothing
// open.
void Decode(benchmark::State& state, const std::string& path, Reader reader) {
  int64_t pcmBytes = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    int32_t length = 0, channels = 0, format = 0, hertz = 0;
    void* data = reader(f, &length, &channels, &format, &hertz);
    std::fclose(f);
    if (!data) {
      state.SkipWithError("decoding failed");
      return;
    }
    // length counts frames and format is bytes per sample: 441000 * 2 * 2 = 1764000 for the WAV.
    // Each iteration decodes the same file, so the last value stands for all.
    pcmBytes = int64_t(length) * channels * format;
    std::free(data);
  }
  state.SetBytesProcessed(state.iterations() * pcmBytes);
}

void BM_WavPlainRead(benchmark::State& state) { PlainRead(state, wavPath); }
void BM_WavReader(benchmark::State& state) { Decode(state, wavPath, ReadWavSound); }
void BM_OggPlainRead(benchmark::State& state) { PlainRead(state, oggPath); }
void BM_OggReader(benchmark::State& state) { Decode(state, oggPath, ReadOggSound); }
void BM_OggStbDecodeFilename(benchmark::State& state) {
  int64_t pcmBytes = 0;
  for (auto _ : state) {
    int channels = 0, rate = 0;
    short* out = nullptr;
    int frames = stb_vorbis_decode_filename(oggPath.c_str(), &channels, &rate, &out);
    // The decoder returns frames per channel in 16-bit samples, hence the 2.
    pcmBytes = int64_t(frames) * channels * 2;
    std::free(out);
  }
  state.SetBytesProcessed(state.iterations() * pcmBytes);
}

BENCHMARK(BM_WavPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggStbDecodeFilename)->Unit(benchmark::kMillisecond);

// The console report, then the ratios of bytes per second.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps each run's rate by benchmark name for Finalize; the counter exists because the
  // benchmarks call SetBytesProcessed.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) rates[run.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The ratios wait until here because both sides of a pair must have run. The names must match
  // the registered functions.
  void Finalize() override {
    ConsoleReporter::Finalize();
    Ratio("WAV reader PCM MB/s : plain read MB/s of the WAV", "BM_WavReader", "BM_WavPlainRead");
    Ratio("Ogg reader PCM MB/s : plain read MB/s of the Ogg", "BM_OggReader", "BM_OggPlainRead");
    Ratio("Ogg reader : stb_vorbis_decode_filename", "BM_OggReader", "BM_OggStbDecodeFilename");
    Ratio("Ogg reader PCM MB/s : WAV reader PCM MB/s", "BM_OggReader", "BM_WavReader");
  }

 private:
  // Prints nothing when either rate is missing, as when a filter left a benchmark out. The counts
  // are checked first because rates[b] would insert a zero entry.
  void Ratio(const char* what, const std::string& a, const std::string& b) {
    if (rates.count(a) && rates.count(b) && rates[b] > 0)
      std::printf("ratio  %-52s %8.3f\n", what, rates[a] / rates[b]);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  // The process id keeps runs going on at the same time out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("tw-audio-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  MakeFiles(dir);
  benchmark::Initialize(&argc, argv);
  if (oggPath.empty()) std::fprintf(stderr, "oggenc failed: the Ogg cases are skipped\n");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Only after the run, as every iteration opens its file again.
  std::filesystem::remove_all(dir);
  return 0;
}
