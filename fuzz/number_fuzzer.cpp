// Number parsing (ParseInt, as scores and font descriptions are read) against
// the C library's strtoll over the same 63 low bytes, and the round trip
// through the integer's own text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "fuzz/support/fuzz_host.h"
#include "runtime/convert.h"

namespace {

// What the conversion promises: the low byte of each of the first 63 units,
// leading blanks, a sign, decimal digits, saturated to 32 bits.
int32_t Reference(const std::vector<uint16_t>& units) {
  std::string text;
  for (size_t i = 0; i < units.size() && i < 63; ++i) text += static_cast<char>(units[i] & 0xFF);
  errno = 0;
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  int32_t number = input.ConsumeIntegral<int32_t>();
  std::vector<uint16_t> units;
  while (input.remaining_bytes() > 0) {
    // Mostly plain bytes, sometimes a unit with a high byte.
    uint16_t unit = input.ConsumeIntegral<uint8_t>();
    if (unit == 0xFF && input.remaining_bytes() >= 2) unit = input.ConsumeIntegral<uint16_t>();
    units.push_back(unit);
  }
  int32_t n = static_cast<int32_t>(units.size());
  int32_t parsed = ParseIntUnits(units.data(), n);
  if (parsed != Reference(units)) std::abort();
  if (String::FromUnits(units.data(), n).ParseInt() != parsed) std::abort();
  if (String::FromInt(number).ParseInt() != number) std::abort();
  fuzzhost::FinishInput();
  return 0;
}
