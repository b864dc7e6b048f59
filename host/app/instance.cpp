#include "app/instance.h"

#include <cstdio>

#include "app/app.h"

namespace tramelot::app {

namespace {

// A second start activates the first: bring its window to the front.
void on_activate(GApplication*, gpointer data) {
  auto& app = *static_cast<App*>(data);
  if (app.window) gtk_window_present(GTK_WINDOW(app.window));
}

}  // namespace

bool claim_single_instance(App& app, bool automation) {
  // Automation runs stay off the bus altogether: no waiting on it, nothing left behind.
  if (automation) return true;
  GtkApplication* application = gtk_application_new(kApplicationId, G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
    // The name could not be claimed nor reached: better two windows than none.
    std::fprintf(stderr, "TRAMELOT: single-instance check unavailable: %s\n", error->message);
    g_error_free(error);
    g_object_unref(application);
    return true;
  }
  if (g_application_get_is_remote(G_APPLICATION(application))) {
    g_application_activate(G_APPLICATION(application));
    // The activation travels on the bus: make sure it left before this process does.
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application))) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    g_object_unref(application);
    return false;
  }
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), &app);
  app.application = application;
  return true;
}

void release_single_instance(App& app) {
  if (!app.application) return;
  g_object_unref(app.application);
  app.application = nullptr;
}

}  // namespace tramelot::app
