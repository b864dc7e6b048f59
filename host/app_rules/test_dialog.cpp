/*
 * Gives the answer file's first line without a trailing carriage return, or nothing when the file
 * is missing, empty or starts with an empty line.
 */
#include "app_rules/test_dialog.h"

#include <fstream>

namespace tramelot::app {

std::optional<std::string> test_dialog_answer(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace tramelot::app
