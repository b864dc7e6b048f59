/*
 * Removes both inspector variables from the environment unless one argument equals --automation
 * exactly.
 */
#include "app_rules/inspector.h"

#include <glib.h>

#include <algorithm>

namespace tramelot::app {

void close_inspector_unless_automated(const std::vector<std::string>& args) {
  if (std::ranges::find(args, "--automation") != args.end()) return;
  g_unsetenv("WEBKIT_INSPECTOR_SERVER");
  g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

}  // namespace tramelot::app
