// Image files through the host's decoder, under the name a game would use
// ("back.png"): the decoder picks the format by content, so every format
// stb_image knows is reached. A decoded image must lie within the size cap
// and be readable in full.
#include <cstdlib>

#include "fuzz/support/fuzz_host.h"
#include "runtime/gc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QzGlfwGame* host = fuzzhost::StartFuzzHost();
  std::string path = fuzzhost::WriteInput("back.png", data, size);
  int32_t width = -1, height = -1, depth = -1;
  int32_t externalBefore = gcExternalBytes.load();
  unsigned char* pixels = host->ReadImagePixels(String::FromUtf8(path), &width, &height, &depth);
  if (pixels) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384 || depth < 1 || depth > 4)
      std::abort();
    int64_t bytes = int64_t{width} * height * depth;
    if (bytes > 256LL * 1024 * 1024) std::abort();
    fuzzhost::TouchAll(pixels, static_cast<size_t>(bytes));
    std::free(pixels);
  } else if (width != -1 || height != -1 || depth != -1) {
    std::abort();  // a refused image leaves the outputs alone
  }
  gcExternalBytes.store(externalBefore);
  fuzzhost::FinishInput();
  return 0;
}
