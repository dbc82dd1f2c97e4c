// The data pack: writing one, and reading its index in place.
#include "host/data_pack.h"

#include <algorithm>
#include <cstring>

namespace {

const char Magic[4] = {'T', 'W', 'P', 'K'};
// The smallest index entry: a one-byte length, a one-byte name, a length.
constexpr size_t MinEntryBytes = 1 + 1 + 4;
constexpr size_t MaxNameBytes = 255;
// A file length the format holds (u32).
constexpr uint64_t MaxFileBytes = 0xffffffffu;

// Why a name cannot be a file's name in a pack; empty when it can.
std::string NameProblem(const std::string& name) {
  if (name.empty()) return "an empty name";
  if (name.size() > MaxNameBytes) return "a name longer than 255 bytes";
  if (name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return "a name that is not a plain file name";
  return std::string();
}

void PutU32(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

// Reads bytes from a pack with every read checked against its end.
class PackCursor {
 public:
  PackCursor(const uint8_t* bytes, size_t size) : at_(bytes), left_(size) {}
  size_t Left() const { return left_; }
  const uint8_t* Take(size_t count) {
    if (count > left_) return nullptr;
    const uint8_t* taken = at_;
    at_ += count;
    left_ -= count;
    return taken;
  }
  bool U8(uint8_t* value) {
    const uint8_t* p = Take(1);
    if (p) *value = p[0];
    return p != nullptr;
  }
  bool U32(uint32_t* value) {
    const uint8_t* p = Take(4);
    if (p) *value = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    return p != nullptr;
  }

 private:
  const uint8_t* at_;
  size_t left_;
};

// One entry of the index, its name checked against the one before (bytes
// are found later); false with *why.
bool ReadEntry(PackCursor& cursor, const DataPackEntry* before, DataPackEntry* entry, std::string* why) {
  uint8_t nameLength = 0;
  const uint8_t* name = nullptr;
  uint32_t length = 0;
  if (!cursor.U8(&nameLength) || !(name = cursor.Take(nameLength)) || !cursor.U32(&length)) {
    *why = "is cut short";
    return false;
  }
  entry->name.assign(reinterpret_cast<const char*>(name), nameLength);
  entry->length = length;
  std::string problem = NameProblem(entry->name);
  if (problem.empty() && before && entry->name <= before->name)
    problem = entry->name == before->name ? "a name given twice" : "names out of order";
  if (problem.empty()) return true;
  *why = "is damaged (" + problem + ")";
  return false;
}

// The index's entries, without their bytes; false with *why.
bool ReadIndex(PackCursor& cursor, std::vector<DataPackEntry>* entries, std::string* why) {
  const uint8_t* magic = cursor.Take(sizeof Magic);
  uint32_t count = 0;
  if (!magic || std::memcmp(magic, Magic, sizeof Magic) != 0 || !cursor.U32(&count)) {
    *why = "is not the game's data";
    return false;
  }
  // Each entry takes bytes of the pack: a count it cannot hold is a lie,
  // refused before anything is kept for it.
  if (count > cursor.Left() / MinEntryBytes) {
    *why = "is cut short";
    return false;
  }
  entries->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!ReadEntry(cursor, i > 0 ? &(*entries)[i - 1] : nullptr, &(*entries)[i], why)) return false;
  }
  return true;
}

}  // namespace

bool WriteDataPack(const std::vector<DataPackFile>& files, std::vector<uint8_t>* out, std::string* why) {
  std::vector<const DataPackFile*> sorted;
  for (const DataPackFile& file : files) sorted.push_back(&file);
  std::sort(sorted.begin(), sorted.end(),
            [](const DataPackFile* a, const DataPackFile* b) { return a->name < b->name; });
  for (size_t i = 0; i < sorted.size(); ++i) {
    const DataPackFile& file = *sorted[i];
    std::string problem = NameProblem(file.name);
    if (problem.empty() && i > 0 && sorted[i - 1]->name == file.name) problem = "a name given twice";
    if (problem.empty() && file.bytes.size() > MaxFileBytes) problem = "larger than 4 GiB";
    if (!problem.empty()) {
      *why = "\"" + file.name + "\": " + problem;
      return false;
    }
  }
  out->assign(Magic, Magic + sizeof Magic);
  PutU32(out, static_cast<uint32_t>(sorted.size()));
  for (const DataPackFile* file : sorted) {
    out->push_back(static_cast<uint8_t>(file->name.size()));
    out->insert(out->end(), file->name.begin(), file->name.end());
    PutU32(out, static_cast<uint32_t>(file->bytes.size()));
  }
  for (const DataPackFile* file : sorted) out->insert(out->end(), file->bytes.begin(), file->bytes.end());
  return true;
}

bool DataPack::Read(const uint8_t* bytes, size_t size, std::string* why) {
  files_.clear();
  PackCursor cursor(bytes, size);
  std::vector<DataPackEntry> files;
  if (!ReadIndex(cursor, &files, why)) return false;
  for (DataPackEntry& entry : files) {
    entry.bytes = cursor.Take(entry.length);
    if (!entry.bytes) {
      *why = "is cut short (in " + entry.name + ")";
      return false;
    }
  }
  if (cursor.Left() != 0) {
    *why = "is damaged (bytes after its last file)";
    return false;
  }
  files_.swap(files);
  return true;
}

const DataPackEntry* DataPack::Find(const std::string& name) const {
  auto before = [](const DataPackEntry& entry, const std::string& key) { return entry.name < key; };
  auto found = std::lower_bound(files_.begin(), files_.end(), name, before);
  return found != files_.end() && found->name == name ? &*found : nullptr;
}

std::FILE* DataPack::Open(const std::string& name) const {
  const DataPackEntry* entry = Find(name);
  // Read-only: the stream never writes through the pointer.
  return entry ? fmemopen(const_cast<uint8_t*>(entry->bytes), entry->length, "rb") : nullptr;
}

std::vector<std::string> DataPack::Names() const {
  std::vector<std::string> names;
  for (const DataPackEntry& entry : files_) names.push_back(entry.name);
  return names;
}
