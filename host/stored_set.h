// A file set's texts as one stored value, for hosts that keep sets in a
// key-value store (the browser's localStorage): one value, so the texts are
// always replaced together. The value is a header line ("file set 1"), then
// per text its length in bytes in decimal, a line feed and the text's UTF-8.
// Plain data; no platform.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/string.h"

std::string EncodeStoredSet(const std::vector<String>& texts);

// The `count` texts a value holds; false (texts untouched) for a value that
// is not exactly a whole set of `count` texts (another format, a cut or
// damaged value): the caller then ignores it. A value of at least `least`
// whole texts and no more (stored before the later files joined the set)
// gives the missing ones as the empty text.
bool DecodeStoredSet(const std::string& value, size_t count, std::vector<String>* texts,
                     size_t least = static_cast<size_t>(-1));
