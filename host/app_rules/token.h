// The bridge's per-run token. The host writes it into the bridge script it injects into the top
// document only; a message or byte request without it comes from a frame the bridge was not
// given to (a sandboxed frame, a frame of another document), and is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tramelot::app {

// What bridge.js carries in place of the token.
inline constexpr std::string_view kTokenPlaceholder = "@BRIDGE_TOKEN@";

// 32 hexadecimal digits from the system's random source; empty if it fails.
std::string new_bridge_token();

// `script` with its one placeholder replaced by `token`, or nothing if the script does not hold
// exactly one.
std::optional<std::string> insert_bridge_token(std::string_view script, std::string_view token);

}  // namespace tramelot::app
