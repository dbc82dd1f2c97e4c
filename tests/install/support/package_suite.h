// The packages cpack makes of this build, each made once for a whole test
// suite: the portable archive (tests/install) and the Debian package
// (tests/package) are made, named and kept the same way.
//
// A PackageSuite fixture makes its package in SetUpTestSuite into a
// temporary folder that lives, with everything a case puts in it, until
// TearDownTestSuite. Making a package installs the whole game again, so no
// case makes its own. Every case fails at its start, showing cpack's output,
// when the package is not where its name says: a package named with another
// version than the project's shows there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace installtest {

namespace fs = std::filesystem;

enum class PackageKind { PortableArchive, Debian };

// The file name cpack gives the package: the project's version (TW_VERSION,
// from the build) and the architecture this test was built for.
std::string PackageFileName(PackageKind kind);

// Makes the package with cpack into folder (the Debian package needs a build
// configured in the Debian layout); its path, or empty when cpack fails, with
// cpack's output in *output.
fs::path MakePackage(PackageKind kind, const fs::path& folder, std::string* output);

template <PackageKind Kind, class Base = testing::Test>
class PackageSuite : public Base {
 protected:
  static void SetUpTestSuite() {
    folder_ = new twtest::TempFolder(Kind == PackageKind::Debian ? "tw-deb" : "tw-archive");
    package_ = MakePackage(Kind, folder_->Root(), &cpackOutput_);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(fs::is_regular_file(package_)) << package_ << "\n" << cpackOutput_; }

  // The package's file, and the folder that holds it for the suite's cases.
  static const fs::path& Package() { return package_; }
  static fs::path Folder() { return folder_->Root(); }

 private:
  inline static twtest::TempFolder* folder_ = nullptr;
  inline static fs::path package_;
  inline static std::string cpackOutput_;
};

}  // namespace installtest
