// Sound files through the host's reader, the way a game loads them: the bytes
// become a file whose extension (TW_SOUND_EXTENSION: ".wav" or ".ogg") picks
// the decoder. A decoded sound must be exactly as large as it says, within
// four times the file's bytes for WAV (PCM stored as is, or IMA ADPCM's four
// bits a sample decoded to sixteen), the reader's cap for Ogg, and for a
// sound recipe (known by its magic under either name) the recipes' own cap
// on 16-bit mono samples.
#include <cstdlib>
#include <cstring>

#include "decode/tone_recipe.h"
#include "fuzz/support/fuzz_host.h"
#include "runtime/gc.h"

namespace {
constexpr int64_t MaxOggPcmBytes = 256LL * 1024 * 1024;

bool IsRecipe(const uint8_t* data, size_t size) {
  return size >= sizeof ToneRecipeMagic &&
         std::memcmp(data, ToneRecipeMagic, sizeof ToneRecipeMagic) == 0;
}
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
    if (IsRecipe(data, size)) {
      if (channels != 1 || format != 2 || hertz != RecipeHertz ||
          length > MaxRecipeSeconds * RecipeHertz)
        std::abort();
    } else if (extension == ".wav" && bytes > 4 * static_cast<int64_t>(size)) {
      std::abort();
    } else if (extension == ".ogg" && (format != 2 || bytes > MaxOggPcmBytes)) {
      std::abort();
    }
    fuzzhost::TouchAll(pcm, static_cast<size_t>(bytes));
    std::free(pcm);
  }
  gcExternalBytes.store(externalBefore);
  fuzzhost::FinishInput();
  return 0;
}
