/*
 * Runs cpack on the build folder's CPackConfig.cmake and works out the package's path from its
 * kind, TW_VERSION and the pointer width.
 */
#include "tests/install/support/package_suite.h"

#include <vector>

#include "tests/install/support/installation.h"

namespace installtest {

std::string PackageFileName(PackageKind kind) {
  const bool wide = sizeof(void*) == 8;
  switch (kind) {
    case PackageKind::PortableArchive:
      return std::string("tumblewick-") + TW_VERSION + "-linux-" + (wide ? "x86_64" : "i386") + ".tar.gz";
    case PackageKind::Debian:
      return std::string("tumblewick_") + TW_VERSION + "_" + (wide ? "amd64" : "i386") + ".deb";
  }
  return {};
}

fs::path MakePackage(PackageKind kind, const fs::path& folder, std::string* output) {
  std::vector<std::string> argv = {Environment("TW_CPACK", "cpack")};
  // Without -G, cpack uses the generators its config file names.
  if (kind == PackageKind::Debian) argv.insert(argv.end(), {"-G", "DEB"});
  argv.insert(argv.end(), {"--config", (BuildDir() / "CPackConfig.cmake").string(), "-B", folder.string()});
  if (!RunCommand(argv, output)) return {};
  // The path is computed, not read from cpack; PackageSuite::SetUp checks that a file is there.
  return folder / PackageFileName(kind);
}

}  // namespace installtest
