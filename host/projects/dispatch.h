// The one entry point through which the window's bridge reaches the project-folder commands.
// Portable: no GTK, no WebKit. Every failure comes back as a text; nothing throws across it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tramelot::projects {

struct Outcome {
  bool ok = false;
  // ok and !binary: the command's result as JSON text ("null" for commands without a result).
  std::string json;
  // ok and binary: the raw bytes of the result (read_pdf).
  bool binary = false;
  std::vector<std::uint8_t> bytes;
  // !ok: the message for the page, Italian for the commands' own failures.
  std::string error;
};

// True for the eight command names.
bool is_command(std::string_view command);

// Checks every argument of `command` in the command's order, then runs it.
// `args_json` is the JSON text of the object of named arguments.
// `body`, when present, carries write_pdf's `bytes` as raw bytes; then `args_json` must not
// carry `bytes`. Without a body, write_pdf's `bytes` must be a JSON list of integers 0 to 255.
// A missing or mistyped argument, or an unknown command, fails before any command code runs,
// with a message that names the command (and the argument).
Outcome invoke(std::string_view command, std::string_view args_json,
               std::optional<std::span<const std::uint8_t>> body = std::nullopt);

}  // namespace tramelot::projects
