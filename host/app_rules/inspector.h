// WebKit opens a remote inspector on the address in WEBKIT_INSPECTOR_SERVER (and an HTTP one on
// WEBKIT_INSPECTOR_HTTP_SERVER): any local process could then read and drive the page, bridge
// included. WebKitWebDriver sets the first to reach the application, and passes --automation.
#pragma once

#include <string>
#include <vector>

namespace tramelot::app {

// Clears both variables unless `args` (the command-line arguments after the program name) hold
// --automation. Call before anything starts a thread or WebKit.
void close_inspector_unless_automated(const std::vector<std::string>& args);

}  // namespace tramelot::app
