// Hands an address to the system's default handler (the browser, the mail program).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tramelot::app {

// Launches without waiting for the handler; `done` receives nothing on success or the failure's
// message (for instance on a machine without a browser).
void launch_default(const std::string& uri, std::function<void(std::optional<std::string>)> done);

}  // namespace tramelot::app
