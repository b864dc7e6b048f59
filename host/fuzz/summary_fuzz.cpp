// The summary list_projects takes from a project file, from any bytes: extraction never fails
// on content, the summary survives the result writer unchanged, and a real listing of a folder
// holding those bytes as its project.json shows exactly that summary (or nothing). Where
// simdjson reads the text, the second reader (for what simdjson refuses) reads the same summary.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "json/reader.h"
#include "json/writer.h"
#include "projects/commands.h"
#include "projects/listing.h"
#include "sandbox.h"

namespace {

using namespace tramelot;
using namespace tramelot::projects;

// The text survives quoting by our writer and reading back.
void check_round_trip(std::string_view text) {
  simdjson::dom::parser parser;
  simdjson::dom::element element;
  FUZZ_CHECK(json::parse_unpadded(parser, json::quote(text)).get(element) == simdjson::SUCCESS);
  FUZZ_CHECK(json::string_of(element) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tramelot::fuzz::Sandbox sandbox;
  static simdjson::dom::parser parser;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  json::PaddedBuffer buffer;
  std::memcpy(buffer.prepare(size), data, size);
  buffer.set_size(size);
  const auto file = read_project_file(parser, buffer.view());
  simdjson::dom::element ignored;
  if (json::parse(parser, buffer.view()).get(ignored) == simdjson::SUCCESS) {
    const auto scanned = scan_project_file(text);
    FUZZ_CHECK(scanned.has_value() == file.has_value());
    if (file) {
      FUZZ_CHECK(scanned->id == file->id && scanned->name == file->name &&
                 scanned->updated_at == file->updated_at && scanned->doc_count == file->doc_count &&
                 scanned->node_count == file->node_count);
    }
  }
  if (file) {
    FUZZ_CHECK(json::is_valid_utf8(text));
    check_round_trip(file->id);
    if (file->name) check_round_trip(*file->name);
  }

  FUZZ_CHECK(write_project(sandbox.path(), "P", text).ok());
  const auto list = list_projects(sandbox.path());
  FUZZ_CHECK(list.ok());
  FUZZ_CHECK(list.value().size() == (file ? 1u : 0u));
  if (file) {
    const ProjectSummary expected = summary_of("P", *file);
    const ProjectSummary& listed = list.value()[0];
    FUZZ_CHECK(listed.slug == expected.slug && listed.id == expected.id &&
               listed.name == expected.name && listed.updated_at == expected.updated_at &&
               listed.doc_count == expected.doc_count && listed.node_count == expected.node_count);
  }
  return 0;
}
