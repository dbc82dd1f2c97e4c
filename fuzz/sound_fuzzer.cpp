// Sound files through the host's reader, the way a game loads them: the bytes
// become a file whose extension (TW_SOUND_EXTENSION: ".wav" or ".ogg") picks
// the decoder. A decoded sound must be exactly as large as it says, within
// four times the file's bytes for WAV (PCM stored as is, or IMA ADPCM's four
// bits a sample decoded to sixteen) and the reader's cap for Ogg.
#include <cstdlib>

#include "fuzz/support/fuzz_host.h"
#include "runtime/gc.h"

namespace {
constexpr int64_t MaxOggPcmBytes = 256LL * 1024 * 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QzGlfwGame* host = fuzzhost::StartFuzzHost();
  const std::string extension = TW_SOUND_EXTENSION;
  std::string path = fuzzhost::WriteInput("input" + extension, data, size);
  int32_t length = -1, channels = -1, format = -1, hertz = -1;
  int32_t externalBefore = gcExternalBytes.load();
  void* pcm = host->ReadSoundData(String::FromUtf8(path), &length, &channels, &format, &hertz);
  if (pcm) {
    if (length < 0 || channels < 1 || format < 1 || hertz < 1) std::abort();
    int64_t bytes = int64_t{length} * channels * format;
    if (extension == ".wav" && bytes > 4 * static_cast<int64_t>(size)) std::abort();
    if (extension == ".ogg" && (format != 2 || bytes > MaxOggPcmBytes)) std::abort();
    fuzzhost::TouchAll(pcm, static_cast<size_t>(bytes));
    std::free(pcm);
  }
  gcExternalBytes.store(externalBefore);
  fuzzhost::FinishInput();
  return 0;
}
