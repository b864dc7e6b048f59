// The one entry point through which the window's bridge reaches the project-folder commands.
// Portable: no GTK, no WebKit. Every failure comes back as a text; nothing throws across it.
// Safe to call from several threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "projects/result.h"

namespace tramelot::projects {

struct Outcome {
  bool ok = false;
  // ok and !binary: the command's result as JSON text ("null" for commands without a result).
  std::string json;
  // ok and binary: the raw bytes of the result (read_pdf, read_ocr).
  bool binary = false;
  std::vector<std::uint8_t> bytes;
  // !ok: the message for the page, Italian for the commands' own failures.
  std::string error;
};

// True for the names of the project-folder commands.
bool is_command(std::string_view command);

// True for the commands one of whose arguments a request body can carry: write_pdf's `bytes`,
// write_project's and write_ocr's `json`.
bool takes_body(std::string_view command);

struct CallStorage;

// An invocation whose command and arguments passed every check; nothing has run yet.
struct Call {
  std::string_view command;
  // The text arguments in the command's order, `root` first (write_project's `json` may point
  // into the caller's body).
  std::array<std::string_view, 5> text{};
  // write_pdf's bytes, from the body or from the arguments.
  std::span<const std::uint8_t> bytes;
  // What the views above point into (the parsed arguments), when not into the caller's body.
  std::shared_ptr<const CallStorage> storage;
};

// Checks `command` and the whole of `args_json`, the JSON text of the object of named arguments:
// it must be valid JSON throughout, members the command does not read included, and name each
// argument once. Then every argument in the command's order (missing, mistyped), then the paths
// (NUL in any of them, a `root` that is not absolute). Touches nothing on disk.
// `body`, when present, carries write_pdf's `bytes` as raw bytes, or write_project's `json` as
// UTF-8 text (anything else is refused); then `args_json` must not carry that argument. Other
// commands ignore it. Without a body, write_pdf's `bytes` must be a JSON list of integers 0 to
// 255 and write_project's `json` a JSON text. The call points into the body: keep it alive.
// A refusal names the command (and the argument); a path refusal is "Percorso non ammesso:".
Result<Call> check_invocation(std::string_view command, std::string_view args_json,
                              std::optional<std::span<const std::uint8_t>> body = std::nullopt);

// Runs a checked call.
Outcome run_call(const Call& call);

// check_invocation, then run_call; any failure, running out of memory included, comes back as
// an Outcome with its message.
Outcome invoke(std::string_view command, std::string_view args_json,
               std::optional<std::span<const std::uint8_t>> body = std::nullopt);

}  // namespace tramelot::projects
