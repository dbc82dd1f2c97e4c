// The data pack: a flat folder of files as one file, so that a host without
// a file system (the browser's page) gets its data folder as one download.
// The build writes it (WriteDataPack, data/make_pack.cpp); the host reads it
// (DataPack) and opens its files as read-only streams. Plain data, no
// platform.
//
// The format, every number little-endian:
//   "TWPK"                      the magic
//   u32 count                   how many files
//   count times: u8 n, n bytes of the file's name, u32 the file's length
//   the files' bytes, back to back in the order above, to exactly the end
// No offsets are stored: each file starts where the one before ends, so
// files cannot overlap, and a pack whose lengths do not add up to its size
// (cut short, or with bytes after the last file) is refused whole.
//
// A name is 1 to 255 bytes, holds no '/' and no NUL, and is not "." or "..".
// The names come in strictly increasing byte order, which makes a name
// given twice plain to see and a lookup a binary search. A pack is read in
// place: DataPack keeps pointers into the caller's bytes, which must outlive
// it and every stream it opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One file to pack: its name and bytes.
struct DataPackFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The pack of the files (in name order, whatever their order here); false
// with *why (which file, and what is wrong with it) for a name the format
// cannot hold or a name given twice.
bool WriteDataPack(const std::vector<DataPackFile>& files, std::vector<uint8_t>* out, std::string* why);

// A file of a pack as read: its name, and its bytes inside the pack.
struct DataPackEntry {
  std::string name;
  const uint8_t* bytes = nullptr;
  size_t length = 0;
};

class DataPack {
 public:
  // Reads the index of the pack in bytes[0, size); false when it is not a
  // whole pack, with *why saying what is wrong in a player's words, to
  // follow the file's name ("is cut short"), and the pack then holds no
  // file.
  bool Read(const uint8_t* bytes, size_t size, std::string* why);

  // Whether the pack holds a file of that name.
  bool Has(const std::string& name) const { return Find(name) != nullptr; }
  // The file as a read-only stream over the pack's bytes (caller closes),
  // or null when there is no such file.
  std::FILE* Open(const std::string& name) const;
  // The names, in byte order.
  std::vector<std::string> Names() const;

 private:
  const DataPackEntry* Find(const std::string& name) const;
  std::vector<DataPackEntry> files_;  // in name order
};
