// The byte route's argument header, from any bytes: it is refused past its size limit, and what
// it lets through is a JSON object that the page's own encoding (encodeURIComponent) carries
// back to the same text. The first byte picks the byte-route command named in messages.
#include <simdjson.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app_rules/message.h"
#include "fuzz_check.h"

namespace {

using tramelot::app::kMaxArgsHeader;
using tramelot::app::parse_args_header;

// As the page writes the header: every byte but the unreserved ones as %XX.
std::string encode_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::string_view kCommands[] = {"read_pdf", "write_pdf", "write_project"};
  const std::string_view command = kCommands[data[0] % 3];
  const std::string_view header(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto parsed = parse_args_header(command, header);
  FUZZ_CHECK(parsed.value.has_value() != !parsed.error.empty());
  if (!parsed.value) {
    FUZZ_CHECK(parsed.error.starts_with(std::string(command) + ": argomenti "));
    if (header.size() > kMaxArgsHeader) {
      FUZZ_CHECK(parsed.error == std::string(command) + ": argomenti troppo lunghi");
    }
    return 0;
  }
  FUZZ_CHECK(header.size() <= kMaxArgsHeader);
  const std::string& json = *parsed.value;
  FUZZ_CHECK(json.size() <= header.size());
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  FUZZ_CHECK(parser.parse(json).get_object().get(object) == simdjson::SUCCESS);

  const std::string again = encode_component(json);
  if (again.size() <= kMaxArgsHeader) {
    const auto round_trip = parse_args_header(command, again);
    FUZZ_CHECK(round_trip.value && *round_trip.value == json);
  }
  return 0;
}
