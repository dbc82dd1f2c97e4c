/*
 * Runs the cheap checks first, on size, JPEG tables and then the header's dimensions, so stb_image
 * decodes pixels only once all have passed.
 */
#include "decode/image_decoder.h"

#include <stb_image.h>

#include <climits>

#include "decode/image_check.h"

namespace {

bool ImageSizeAcceptable(int width, int height, int depth) {
  if (width <= 0 || height <= 0 || depth < 1 || depth > 4) return false;
  if (width > MaxImageSide || height > MaxImageSide) return false;
  // At 16384 x 16384, depth 1 gives 268435456 bytes, exactly the limit, and passes; depth 2 fails.
  return static_cast<int64_t>(width) * height * depth <= MaxImageBytes;
}

}  // namespace

unsigned char* DecodeImage(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height,
                           int32_t* depth) {
  // The decoder picks the format by content, whatever the name says.
  if (size == 0 || size > INT_MAX || !JpegHuffmanTablesFit(bytes, size)) return nullptr;
  int w = 0, h = 0, n = 0;
  const int length = static_cast<int>(size);
  unsigned char* pixels = nullptr;
  // The final 0 requests no component conversion, so n also describes the returned pixels.
  if (stbi_info_from_memory(bytes, length, &w, &h, &n) && ImageSizeAcceptable(w, h, n))
    pixels = stbi_load_from_memory(bytes, length, &w, &h, &n, 0);
  if (!pixels) return nullptr;
  *width = w;
  *height = h;
  *depth = n;
  return pixels;
}
