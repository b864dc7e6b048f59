/*
 * Makes the bridge's per-run token from 16 random bytes written as lowercase hexadecimal, and puts
 * it in place of the single placeholder in the bridge script.
 */
#include "app_rules/token.h"

#include <sys/random.h>

#include <array>
#include <cstdint>

namespace tramelot::app {

std::string new_bridge_token() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t got = 0;
  // getrandom may fill fewer bytes than asked, so the loop goes on from where it stopped. A
  // failure or a zero return gives an empty token, never a partial one.
  while (got < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (std::uint8_t b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 0xF];
  }
  return token;
}

std::optional<std::string> insert_bridge_token(std::string_view script, std::string_view token) {
  const auto at = script.find(kTokenPlaceholder);
  // A second placeholder is looked for only after the end of the first. Finding none, or two,
  // gives nothing.
  if (at == std::string_view::npos ||
      script.find(kTokenPlaceholder, at + kTokenPlaceholder.size()) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(script.size() - kTokenPlaceholder.size() + token.size());
  out.append(script.substr(0, at))
      .append(token)
      .append(script.substr(at + kTokenPlaceholder.size()));
  return out;
}

}  // namespace tramelot::app
