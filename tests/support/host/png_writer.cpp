/*
 * Packs pixels into tight byte rows and has stb_image_write store them as a PNG.
 */
#include "tests/support/host/png_writer.h"

#include <stb_image_write.h>

namespace twtest {

bool WritePng(const std::string& path, int w, int h, int components, const uint8_t* bytes) {
  return stbi_write_png(path.c_str(), w, h, components, bytes, w * components) != 0;
}

bool WriteArgbPng(const std::string& path, int w, int h, const std::vector<uint32_t>& argb,
                  bool withAlpha) {
  const int components = withAlpha ? 4 : 3;
  std::vector<uint8_t> bytes;
  bytes.reserve(argb.size() * components);
  // Alpha is the top byte of the word but comes last in the file: 0x80FF4020 becomes FF 40 20,
  // then 80 with alpha. The vector must hold w * h pixels, as WritePng reads that many.
  for (uint32_t p : argb) {
    bytes.push_back(static_cast<uint8_t>(p >> 16));
    bytes.push_back(static_cast<uint8_t>(p >> 8));
    bytes.push_back(static_cast<uint8_t>(p));
    if (withAlpha) bytes.push_back(static_cast<uint8_t>(p >> 24));
  }
  return WritePng(path, w, h, components, bytes.data());
}

}  // namespace twtest
