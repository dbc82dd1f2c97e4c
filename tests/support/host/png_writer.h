// The one PNG writer of the test suites: pictures the tests load, and
// frames and screenshots they keep for a look or a comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace twtest {

// Writes w x h pixels of `components` bytes each (1 grey, 2 grey and alpha,
// 3 RGB, 4 RGBA), rows packed top first. False when the file cannot be
// written.
bool WritePng(const std::string& path, int w, int h, int components, const uint8_t* bytes);

// Writes w x h pixels given as 0xAARRGGBB (as captures and surfaces hold
// them): RGBA with `withAlpha`, else RGB.
bool WriteArgbPng(const std::string& path, int w, int h, const std::vector<uint32_t>& argb,
                  bool withAlpha);

}  // namespace twtest
