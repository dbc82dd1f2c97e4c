// A fresh temporary folder per test, made the working directory for the
// test's duration (the state file and bare paths are relative to it). Built
// on the shared maker (tests/support/temp_folder.h).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/temp_folder.h"

class TempDirTest : public ::testing::Test {
 protected:
  std::string dir;

  void SetUp() override {
    folder_ = std::make_unique<twtest::TempFolder>("tw-host");
    dir = folder_->Root();
    cwd_ = std::make_unique<twtest::WorkingDirectory>(dir);
  }
  void TearDown() override {
    cwd_.reset();
    folder_.reset();
  }

  static void WriteBytes(const std::string& path, const std::string& bytes) {
    twtest::WriteFile(path, bytes);
  }
  static std::string ReadBytes(const std::string& path) { return twtest::ReadFile(path); }

 private:
  std::unique_ptr<twtest::TempFolder> folder_;
  std::unique_ptr<twtest::WorkingDirectory> cwd_;
};
