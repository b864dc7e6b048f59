// The bridge's messages from the page: JSON text {"op": ..., "cmd": ..., "args": {...}}.
// Any script of the page can post to the handler, so every shape is checked here.
#pragma once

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
  std::string op;         // "invoke", "dialog.open" or "opener.openUrl"
  std::string cmd;        // invoke only: the command name
  std::string args_json;  // the arguments object, as the page wrote it ("{}" when absent)
};

Parsed<BridgeMessage> parse_bridge_message(std::string_view text);

struct FolderOptions {
  std::optional<std::string> title;
};

// dialog.open: only one folder at a time is offered.
Parsed<FolderOptions> parse_folder_options(std::string_view args_json);

// opener.openUrl: the address, checked against the schemes the opener takes.
Parsed<std::string> parse_open_url(std::string_view args_json);

}  // namespace tramelot::app
