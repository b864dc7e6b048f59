// What the program knows before it opens a window. Built on the start-up thread: no GTK here.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tramelot::app {

struct AppContext {
  bool automation = false;    // started with --automation (by WebKitWebDriver)
  std::string bridge_script;  // the page-side bridge, expanded from the asset table, with the token
  std::string bridge_token;   // this run's token (token.h)
  std::string data_dir;       // persistent website data (localStorage)
  std::string cache_dir;
  // Automation only: the file that answers dialogs (see test_dialog.h).
  std::optional<std::string> test_dialog_file;
  // The two network walls (network.h). Under automation a test may lower one of them, to show
  // that the other holds alone: TRAMELOT_TEST_NETWORK_WALLS lists those to keep ("csp",
  // "filter", separated by commas; empty for none).
  bool content_security_policy = true;
  bool content_filter = true;
};

// `args` are the command-line arguments after the program name. --automation is the only flag;
// anything else is ignored. On failure returns nothing and says why in `error`.
std::optional<AppContext> build_context(const std::vector<std::string>& args, std::string& error);

}  // namespace tramelot::app
