#include "app/window.h"

#include "app/compat.h"
#include "app/settings.h"

namespace tramelot::app {

namespace {

void on_title(WebKitWebView* view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title && *title ? title : kProductName);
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
  return window;
}

void follow_document_title(GtkWidget* window, WebKitWebView* view) {
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), window);
}

}  // namespace tramelot::app
