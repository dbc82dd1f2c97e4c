// make_pack: packs files into one data pack (host/data_pack.h), each under
// its own file name, for the web page, which fetches its data folder as
// that one file. The pack holds the files in the order given, so the same
// files make the same bytes.
//
// Usage: make_pack PACK FILE...
#include <cstdio>
#include <string>
#include <vector>

#include "host/data_pack.h"

namespace {

bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes->insert(bytes->end(), chunk, chunk + got);
  bool read = !std::ferror(file);
  return std::fclose(file) == 0 && read;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_pack PACK FILE...\n");
    return 2;
  }
  std::vector<DataPackFile> files;
  for (int i = 2; i < argc; ++i) {
    std::string path = argv[i];
    DataPackFile file;
    file.name = path.substr(path.find_last_of('/') + 1);
    if (!ReadWhole(path, &file.bytes)) {
      std::fprintf(stderr, "make_pack: cannot read %s\n", argv[i]);
      return 1;
    }
    files.push_back(std::move(file));
  }
  std::vector<uint8_t> pack;
  std::string why;
  if (!WriteDataPack(files, &pack, &why)) {
    std::fprintf(stderr, "make_pack: %s\n", why.c_str());
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  bool written = out && std::fwrite(pack.data(), 1, pack.size(), out) == pack.size();
  if (out && std::fclose(out) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "make_pack: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
