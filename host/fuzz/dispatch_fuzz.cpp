// The invocation parser and dispatcher, from any JSON text. The first byte picks the command
// (or an unknown one) and whether raw bytes come as a body, UTF-8 or not; the rest is the
// arguments' text.
// A call that passes every check runs for real, with its projects folder moved into a private
// sandbox, so that the fuzzer never reaches the rest of the disk.
#include <simdjson.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_check.h"
#include "json/reader.h"
#include "projects/dispatch.h"
#include "sandbox.h"

namespace {

using namespace tramelot::projects;

constexpr std::array<std::string_view, 9> kCommands = {
    "list_projects",  "create_project", "read_project", "write_project", "delete_project",
    "rename_project", "read_pdf",       "write_pdf",    "list_project"};

tramelot::fuzz::Sandbox& sandbox() {
  static tramelot::fuzz::Sandbox instance;
  return instance;
}

// Valid JSON as the host reads it (integers wider than 64 bits included).
bool is_json(std::string_view text) {
  simdjson::dom::parser parser;
  return tramelot::json::parse_unpadded(parser, text).error() == simdjson::SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view command = kCommands[data[0] % kCommands.size()];
  const bool with_body = (data[0] / kCommands.size()) % 2 == 1;
  const bool utf8_body = (data[0] / kCommands.size() / 2) % 2 == 0;
  const std::string_view args(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::array<std::uint8_t, 5> body = {'%', 'P', 'D', 'F', 0};
  const std::array<std::uint8_t, 5> not_utf8 = {'{', '"', 0xC3, '"', '}'};
  std::optional<std::span<const std::uint8_t>> raw;
  if (with_body) raw = std::span<const std::uint8_t>(utf8_body ? body : not_utf8);

  auto call = check_invocation(command, args, raw);
  if (!call.ok()) {
    FUZZ_CHECK(!call.error().empty());
    return 0;
  }
  FUZZ_CHECK(is_command(command));
  // Checked means: the arguments were one JSON object, and every text argument is where the
  // command reads it.
  FUZZ_CHECK(is_json(args));
  FUZZ_CHECK(call.value().text[0].starts_with('/'));
  // A project text from the body is the body itself, and only ever UTF-8.
  if (raw && command == "write_project") {
    FUZZ_CHECK(utf8_body);
    FUZZ_CHECK(call.value().text[2].data() == reinterpret_cast<const char*>(raw->data()));
    FUZZ_CHECK(call.value().text[2].size() == raw->size());
  }

  static unsigned runs = 0;
  if (++runs % 256 == 0) sandbox().clear();
  Call in_sandbox = call.value();
  in_sandbox.text[0] = sandbox().path();
  const Outcome outcome = run_call(in_sandbox);
  if (!outcome.ok) {
    FUZZ_CHECK(!outcome.error.empty());
  } else if (!outcome.binary) {
    // Results are written by our own writer: they must be valid JSON whatever the input held.
    FUZZ_CHECK(is_json(outcome.json));
  }
  return 0;
}
