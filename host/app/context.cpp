#include "app/context.h"

#include <glib.h>

#include "app/test_dialog.h"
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
  context.bridge_script = std::move(*script);

  gchar* data = g_build_filename(g_get_user_data_dir(), "tramelot", nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), "tramelot", nullptr);
  context.data_dir = data;
  context.cache_dir = cache;
  g_free(data);
  g_free(cache);

  if (context.automation) {
    const char* file = g_getenv(kTestDialogVariable);
    if (file && *file) context.test_dialog_file = file;
  }
  return context;
}

}  // namespace tramelot::app
