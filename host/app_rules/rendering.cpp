/*
 * Decides at start-up whether WebKit should paint on the processor: it sets the CPU-rendering
 * variable when Mesa is forced to software GL, or when the DRI folder cannot be opened or holds no
 * render node.
 */
#include "app_rules/rendering.h"

#include <glib.h>

#include <cstring>
#include <string_view>

namespace tramelot::app {

namespace {

bool has_render_node(const std::string& dri_dir) {
  GDir* dir = g_dir_open(dri_dir.c_str(), 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) {
    if (std::string_view(name).starts_with("renderD")) {
      found = true;
      break;
    }
  }
  g_dir_close(dir);
  return found;
}

}  // namespace

bool gl_is_software(const std::string& dri_dir) {
  const char* forced = g_getenv("LIBGL_ALWAYS_SOFTWARE");
  // Any non-empty value other than "0" or "false" (in any case) counts as forcing software.
  if (forced && *forced && std::strcmp(forced, "0") != 0 &&
      g_ascii_strcasecmp(forced, "false") != 0) {
    return true;
  }
  return !has_render_node(dri_dir);
}

void paint_on_processor_without_gpu(const std::string& dri_dir) {
  if (g_getenv(kCpuRenderingVariable)) return;
  if (gl_is_software(dri_dir)) g_setenv(kCpuRenderingVariable, "1", FALSE);
}

}  // namespace tramelot::app
