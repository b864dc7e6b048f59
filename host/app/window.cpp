#include "app/window.h"

#include "app/compat.h"
#include "app/instance.h"
#include "app_rules/settings.h"

namespace tramelot::app {

namespace {

void on_title(WebKitWebView* view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title && *title ? title : kProductName);
}

// The icon travels inside the program, so that it shows even when nothing is installed; a
// damaged or missing one leaves the theme's icon (or none), never stops the start.
void set_icon(GtkWindow* window) {
  static constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
  GList* icons = nullptr;
  for (int size : kSizes) {
    char path[96];
    g_snprintf(path, sizeof path, "/app/tramelot/Tramelot/icons/%d.png", size);
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(path, nullptr)) {
      icons = g_list_append(icons, icon);
    }
  }
  if (icons) {
    gtk_window_set_icon_list(window, icons);
    g_list_free_full(icons, g_object_unref);
  } else {
    gtk_window_set_icon_name(window, kApplicationId);
  }
}

}  // namespace

GtkWidget* create_main_window() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), kProductName);
  gtk_window_set_role(GTK_WINDOW(window), kWindowRole);
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  set_icon(GTK_WINDOW(window));
  return window;
}

void follow_document_title(GtkWidget* window, WebKitWebView* view) {
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), window);
}

}  // namespace tramelot::app
