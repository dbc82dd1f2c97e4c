// The image decoder: image file bytes in, pixels out (stb_image, any format
// it reads, with the file's own number of components).
//
// Usage:
//   int32_t width, height, depth;
//   unsigned char* pixels = DecodeImage(bytes, size, &width, &height, &depth);
//   ... free(pixels);  // malloc'd, owned by the caller
//
// Part of decode/: bytes in, never a path; nothing here knows of the window
// or the host. Bad input is refused before it can cost anything: an image
// whose header declares more than MaxImageSide pixels a side or more than
// MaxImageBytes of pixels is not decoded, and neither is a JPEG whose Huffman
// tables would overrun the decoder (image_check.h).
#pragma once

#include <cstddef>
#include <cstdint>

// Matches the largest texture the renderer can use.
constexpr int32_t MaxImageSide = 16384;
// The largest decoded image; callers refuse larger files before reading them.
constexpr int64_t MaxImageBytes = 256LL * 1024 * 1024;

// Decoded pixels (rows top first, depth 1 to 4 bytes a pixel) or null, with
// the outputs untouched, when the bytes are not an acceptable image.
unsigned char* DecodeImage(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height,
                           int32_t* depth);
