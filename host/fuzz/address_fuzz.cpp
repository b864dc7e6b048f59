// The address check of the opener and of followed links, from any bytes: what it hands to the
// browser is printable ASCII without white space, of an accepted scheme, without a user part,
// and checking it again gives it back unchanged.
#include <cstdint>
#include <string>
#include <string_view>

#include "app_rules/rules.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto address = tramelot::app::browser_address(input);
  if (!address) return 0;
  const std::string& out = *address;
  FUZZ_CHECK(!out.empty());
  for (unsigned char c : out) FUZZ_CHECK(c > 0x20 && c < 0x7F && c != '\\');
  FUZZ_CHECK(out.starts_with("http://") || out.starts_with("https://") ||
             out.starts_with("mailto:") || out.starts_with("tel:"));
  if (out.starts_with("http")) {
    const std::string_view rest = std::string_view(out).substr(out.find("//") + 2);
    FUZZ_CHECK(rest.substr(0, rest.find_first_of("/?#")).find('@') == std::string_view::npos);
  }
  FUZZ_CHECK(tramelot::app::browser_address(out) == out);
  return 0;
}
