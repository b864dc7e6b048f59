// The bridge's messages from the page: JSON text {"op": ..., "cmd": ..., "args": {...},
// "token": ...}, and the JSON text of the answers. Any script of the page can post to the
// handler, so every shape is checked here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tramelot::app {

template <class T>
struct Parsed {
  std::optional<T> value;
  std::string error;  // set when value is empty
};

struct BridgeMessage {
  std::string op;         // "invoke", "dialog.open", "dialog.save", "file.write", "opener.openUrl"
  std::string cmd;        // invoke only: the command name
  std::string args_json;  // the arguments object, as the page wrote it ("{}" when absent)
  std::string token;      // the run's token, known only to the injected bridge ("" when absent)
};

// The whole text must be valid JSON (UTF-8, every member, ignored ones included).
Parsed<BridgeMessage> parse_bridge_message(std::string_view text);

// Answers travel as JSON text: {"value": <result>} or {"error": "<message>"}. An error message
// crosses whole, NUL characters included, which a WebKit error reply would cut off.
std::string answer_value(std::string_view result_json);
std::string answer_error(std::string_view message);

struct FolderOptions {
  std::optional<std::string> title;
};

// dialog.open: only one folder at a time is offered.
Parsed<FolderOptions> parse_folder_options(std::string_view args_json);

// opener.openUrl: the address as the browser gets it (see browser_address in rules.h).
Parsed<std::string> parse_open_url(std::string_view args_json);

// The byte route's arguments travel percent-encoded in one request header; longer headers are
// refused before anything is decoded.
inline constexpr std::size_t kMaxArgsHeader = 64 * 1024;

// The JSON text of the arguments object carried by the header of a `command` request.
Parsed<std::string> parse_args_header(std::string_view command, std::string_view header);

}  // namespace tramelot::app
