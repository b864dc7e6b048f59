// A projects folder of its own for each test, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tramelot::projects {

class TempRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tramelot-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    root = (dir_ / "progetti").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path at(const std::string& relative) const {
    return std::filesystem::path(root) / relative;
  }

  void write_file(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories(at(relative).parent_path());
    std::ofstream(at(relative), std::ios::binary) << content;
  }

  std::string read_file(const std::string& relative) const {
    std::ifstream in(at(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // The folder holding the projects folder: room for files outside it.
  const std::filesystem::path& base() const { return dir_; }

  // The projects folder, not created yet; the commands create it where they should.
  std::string root;

 private:
  std::filesystem::path dir_;
};

}  // namespace tramelot::projects
