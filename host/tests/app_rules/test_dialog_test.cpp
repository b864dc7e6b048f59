// The answer file that stands in for native dialogs under automation.
#include "app_rules/test_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

TEST(TestDialog, FirstLineIsThePathMissingOrEmptyIsCancelled) {
  const auto file =
      std::filesystem::temp_directory_path() / ("tramelot-dialog-" + std::to_string(::getpid()));
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/home/me/Progetti\n", "/home/me/Progetti"},
      {"/home/me/Città di Là\r\nignored\n", "/home/me/Città di Là"},
      {"/no/newline", "/no/newline"},
      {"", std::nullopt},
      {"\n/second/line\n", std::nullopt},
  };
  for (const auto& [content, expected] : cases) {
    std::ofstream(file, std::ios::binary) << content;
    EXPECT_EQ(tramelot::app::test_dialog_answer(file.string()), expected) << content;
  }
  std::filesystem::remove(file);
  EXPECT_EQ(tramelot::app::test_dialog_answer(file.string()), std::nullopt);
}

}  // namespace
