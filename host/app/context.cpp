/*
 * Builds the start-up context in one pass: it looks for --automation among the arguments, requires
 * /index.html and a bridge script that expands, puts a new token into that script, and sets the
 * per-user data and cache folders. Under automation it also reads the dialog file and the network
 * walls from the environment.
 */
#include "app/context.h"

#include <glib.h>

#include "app_rules/test_dialog.h"
#include "app_rules/token.h"
#include "assets/assets.h"

namespace tramelot::app {

std::optional<AppContext> build_context(const std::vector<std::string>& args, std::string& error) {
  AppContext context;
  for (const std::string& arg : args) {
    if (arg == "--automation") context.automation = true;
  }

  // A program without its first document or its bridge is broken: stop before any window.
  const assets::Entry* index = assets::find("/index.html");
  if (!index) {
    error = "the asset table has no /index.html";
    return std::nullopt;
  }
  const assets::Entry* bridge = assets::embedded("bridge.js");
  auto script = bridge ? assets::expand(*bridge) : std::nullopt;
  if (!script) {
    error = "the bridge script is missing or damaged";
    return std::nullopt;
  }
  context.bridge_token = new_bridge_token();
  // An empty token is never inserted; it fails the same way as an insertion that returns nothing.
  auto with_token = context.bridge_token.empty()
                        ? std::nullopt
                        : insert_bridge_token(*script, context.bridge_token);
  if (!with_token) {
    error = "the bridge script could not be given its token";
    return std::nullopt;
  }
  context.bridge_script = std::move(*with_token);

  gchar* data = g_build_filename(g_get_user_data_dir(), "tramelot", nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), "tramelot", nullptr);
  context.data_dir = data;
  context.cache_dir = cache;
  g_free(data);
  g_free(cache);

  if (context.automation) {
    const char* file = g_getenv(kTestDialogVariable);
    if (file && *file) context.test_dialog_file = file;
    // The walls follow the list only when the variable is set: "csp" alone drops the filter, and
    // an empty value drops both.
    if (const char* walls = g_getenv("TRAMELOT_TEST_NETWORK_WALLS")) {
      gchar** names = g_strsplit(walls, ",", -1);
      context.content_security_policy = g_strv_contains(names, "csp");
      context.content_filter = g_strv_contains(names, "filter");
      g_strfreev(names);
    }
  }
  return context;
}

}  // namespace tramelot::app
