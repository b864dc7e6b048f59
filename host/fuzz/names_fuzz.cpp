// The name check and the slug rule, from any bytes: a slug is always a usable name inside its
// folder, and the name check lets through exactly the names that stay inside it.
#include <simdjson.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "projects/names.h"
#include "projects/slug.h"

namespace {

using namespace tramelot::projects;

std::size_t code_points(std::string_view utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

bool is_device_name(std::string upper) {
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

void check_slug(std::string_view name) {
  const std::string slug = slug_from_name(name);
  FUZZ_CHECK(!slug.empty());
  FUZZ_CHECK(simdjson::validate_utf8(slug.data(), slug.size()));
  for (unsigned char c : slug) {
    FUZZ_CHECK(c >= 0x20);
    FUZZ_CHECK(std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) ==
               std::string_view::npos);
  }
  FUZZ_CHECK(slug.front() != ' ' && slug.back() != ' ');
  // Cut to 60 characters; only a short device name or an empty name gets "_progetto".
  FUZZ_CHECK(code_points(slug) <= 60);
  FUZZ_CHECK(!is_device_name(slug));
  // Every candidate made from a slug passes the name check in any absolute folder, except the
  // first candidate of a slug that is "." or ".." (from names like ". ." with a no-break space
  // between): the command then ends with the name check's message, creating nothing.
  for (int n : {1, 2, kMaxCandidates}) {
    for (std::string_view suffix : {std::string_view(), std::string_view(".pdf")}) {
      const std::string candidate = candidate_name(slug, n, suffix);
      auto joined = checked_join("/progetti/Biologia/pdf", candidate);
      if (candidate == "." || candidate == "..") {
        FUZZ_CHECK(!joined.ok());
        continue;
      }
      FUZZ_CHECK(joined.ok());
      FUZZ_CHECK(joined.value().filename() == candidate);
      FUZZ_CHECK(joined.value().parent_path() == "/progetti/Biologia/pdf");
    }
  }
}

void check_name(std::string_view name) {
  auto joined = checked_join("/progetti", name);
  const bool stays_inside = !name.empty() && name != "." && name != ".." &&
                            name.find_first_of(std::string_view("/\\:\0", 4)) == name.npos;
  FUZZ_CHECK(joined.ok() == stays_inside);
  if (joined.ok()) {
    FUZZ_CHECK(joined.value().parent_path() == "/progetti");
    FUZZ_CHECK(joined.value().filename() == name);
  } else {
    FUZZ_CHECK(joined.error() == "Nome di file o cartella non ammesso: " + std::string(name));
  }
  // As a projects folder: only an absolute path without NUL.
  auto root = checked_root(name, {"Biologia"});
  FUZZ_CHECK(root.ok() == (name.starts_with('/') && name.find('\0') == name.npos));
  if (!root.ok()) FUZZ_CHECK(root.error() == "Percorso non ammesso: " + std::string(name));
  // A projects folder with ".." is refused by the name check, naming the name.
  if (root.ok()) {
    auto inside = checked_join(root.value(), "Biologia");
    bool dot_dot = false;
    for (const auto& element : root.value()) dot_dot |= element == "..";
    FUZZ_CHECK(inside.ok() == !dot_dot);
    if (!inside.ok()) FUZZ_CHECK(inside.error() == "Percorso non ammesso: Biologia");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_slug(input);
  check_name(input);
  return 0;
}
