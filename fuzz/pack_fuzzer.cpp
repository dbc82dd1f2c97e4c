// Data packs (the page's data file): any bytes are read without a read past
// them; a pack that reads opens every file it names with exactly its bytes,
// and packing those files again gives the input back byte for byte (the
// format has one way to write each set of files).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/data_pack.h"

namespace {

#define Check(condition)                                                      \
  do {                                                                        \
    if (!(condition)) {                                                       \
      std::fprintf(stderr, "pack_fuzzer:%d: %s failed\n", __LINE__, #condition); \
      std::abort();                                                           \
    }                                                                         \
  } while (0)

std::vector<uint8_t> ReadAll(std::FILE* file) {
  std::vector<uint8_t> bytes;
  int c = 0;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(file);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input, so that a read past it is a read past an
  // allocation.
  std::vector<uint8_t> input(data, data + size);
  DataPack pack;
  std::string why;
  if (!pack.Read(input.data(), input.size(), &why)) {
    Check(!why.empty());
    Check(pack.Names().empty());
    return 0;
  }
  std::vector<DataPackFile> files;
  for (const std::string& name : pack.Names()) {
    std::FILE* file = pack.Open(name);
    Check(file != nullptr);
    files.push_back(DataPackFile{name, ReadAll(file)});
  }
  std::vector<uint8_t> again;
  Check(WriteDataPack(files, &again, &why));
  Check(again == input);
  return 0;
}
