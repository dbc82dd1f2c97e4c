// Replacing files safely through the host's path scheme.
//
// A program that rewrites a small file in place loses it when the write fails
// half way (full disk, a folder that vanished, a crash). The safe form used
// here: the caller writes the new contents to a temporary file in the same
// folder, then CommitMappedFiles moves every temporary over its target with
// rename, which the file system performs atomically. A set of files is
// committed all or none: each old target is first kept under a backup name
// (a hard link, or a copy where the file system has no hard links, as FAT
// and exFAT on USB sticks), and a failure part way restores the targets
// already replaced. A target whose backup cannot be made is not replaced.
//
// Paths go through currentHost->MapPath like every other file access, so
// "kelvaran://data/..." names the data folder beside the executable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "runtime/string.h"

struct MappedFileMove {
  String temporary;       // the freshly written file
  String target;          // the file it replaces (may not exist yet)
  int32_t expectedBytes;  // the temporary must hold exactly this many bytes
};

// Moves every temporary over its target, all or none. Fails, with every
// target as it was, when a temporary is missing or of the wrong size (a write
// that was lost when the file was closed), when a path cannot be mapped, when
// an old target cannot be kept as a backup, or when a rename is refused (a
// target that is a folder, a read-only folder).
// The temporaries are removed in every case.
bool CommitMappedFiles(const std::vector<MappedFileMove>& moves);

// Removes a file; false when it could not be removed (or never existed).
bool RemoveMappedFile(const String& path);

// Appends the rest of an open file to out; false (with out holding what was
// read so far) when the file holds more than limit bytes or a read fails.
bool ReadRestOfFile(std::FILE* file, std::vector<uint8_t>& out, size_t limit);
