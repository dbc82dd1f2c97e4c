// File sets as one stored value.
#include "host/stored_set.h"

namespace {

const char* const StoredSetHeader = "file set 1\n";
// A length of more digits than this is not one a set of game files has.
constexpr size_t MaxLengthDigits = 9;

}  // namespace

std::string EncodeStoredSet(const std::vector<String>& texts) {
  std::string out = StoredSetHeader;
  for (const String& text : texts) {
    std::string bytes = text.ToUtf8();
    // The length counts UTF-8 bytes and comes first, so a text may itself hold line feeds: "a\nb"
    // is stored as 3, a line feed, then its three bytes.
    out += std::to_string(bytes.size()) + "\n" + bytes;
  }
  return out;
}

bool DecodeStoredSet(const std::string& value, size_t count, std::vector<String>* texts,
                     size_t least) {
  const std::string header = StoredSetHeader;
  if (value.compare(0, header.size(), header) != 0) return false;
  std::vector<String> out;
  size_t at = header.size();
  while (out.size() < count) {
    // Stops early only on a text boundary; with the default `least` a short set instead fails at
    // the search below.
    if (at == value.size() && out.size() >= least) break;
    size_t end = value.find('\n', at);
    if (end == std::string::npos || end == at || end - at > MaxLengthDigits) return false;
    size_t length = 0;
    for (size_t i = at; i < end; ++i) {
      if (value[i] < '0' || value[i] > '9') return false;
      length = length * 10 + static_cast<size_t>(value[i] - '0');
    }
    // `end` is a found index, so the subtraction cannot wrap; without this check substr would
    // silently shorten a cut text.
    if (length > value.size() - end - 1) return false;
    out.push_back(String::FromUtf8(value.substr(end + 1, length)));
    at = end + 1 + length;
  }
  // Bytes left after the last text mean a different set.
  if (at != value.size()) return false;
  out.resize(count);
  *texts = out;
  return true;
}
