// The game's paths as the file system's bytes, and whole reads of open
// files: what every host with a byte-path file system shares. A leaf of the
// host: it knows no host object and no path scheme (QzGame::NativePath maps
// a scheme path first).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/string.h"

// The native bytes of an already mapped path (EncodePathBytes: a folder
// name that is not UTF-8, or characters outside the basic plane, come back
// exactly). Empty when the path holds a NUL unit, which would cut the name
// short and open some other file.
std::string NativePathBytes(const String& path);

// Appends the rest of an open file to out; false (with out holding what was
// read so far) when the file holds more than limit bytes or a read fails.
bool ReadRestOfFile(std::FILE* file, std::vector<uint8_t>& out, size_t limit);
