// Text decoding (UTF-8, UTF-16 by byte-order mark, the one-unit-per-byte
// fallback) as the host reads text files, and the round trips a program
// relies on: text written as UTF-8 by a stream, or as UTF-16 with its mark,
// reads back as the same units. The one documented exception: a leading
// U+FEFF written as UTF-8 reads back as a byte-order mark and is dropped.
#include <cstdlib>
#include <string>

#include "framework/stream.h"
#include "fuzz/support/fuzz_host.h"
#include "runtime/convert.h"

namespace {


String ReadBack(const std::string& path) {
  return fuzzhost::StartFuzzHost()->ReadTextFile(String::FromUtf8(path));
}

// The units as UTF-16 with a byte-order mark, in either byte order.
std::string Utf16WithMark(const String& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (int32_t i = 0; i < text.UnitCount(); ++i) {
    char high = static_cast<char>(text.UnitAt(i) >> 8), low = static_cast<char>(text.UnitAt(i));
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

void WriteUtf8WithStream(const std::string& path, const String& text) {
  c_FileStream* stream = c_FileStream::OpenStream(String::FromUtf8(path), String("w"));
  if (!stream) std::abort();
  stream->WriteText(text, String("utf8"));
  stream->CloseStream();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  String decoded = DecodeText(data, static_cast<int32_t>(size));
  if (!(ReadBack(fuzzhost::WriteInput("in.txt", data, size)) == decoded)) std::abort();

  WriteUtf8WithStream(fuzzhost::Folder() + "/utf8.txt", decoded);
  String expected = decoded;
  if (decoded.UnitCount() > 0 && decoded.UnitAt(0) == 0xFEFF) expected = decoded.SubRange(1);
  if (!(ReadBack(fuzzhost::Folder() + "/utf8.txt") == expected)) std::abort();

  for (bool bigEndian : {false, true}) {
    std::string utf16 = Utf16WithMark(decoded, bigEndian);
    String again = DecodeText(reinterpret_cast<const uint8_t*>(utf16.data()),
                              static_cast<int32_t>(utf16.size()));
    if (!(again == decoded)) std::abort();
  }
  fuzzhost::FinishInput();
  return 0;
}
