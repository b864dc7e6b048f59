#include "app/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/context.h"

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

bool claim_data_folder(App& app) {
  const std::string folder = app.context->data_dir;
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return true;
  const std::string path = folder + "/instance.lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  // Held until the process ends, however it ends: the system releases it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    return !taken;
  }
  app.data_lock = fd;
  return true;
}

void release_single_instance(App& app) {
  if (app.data_lock >= 0) {
    ::close(app.data_lock);
    app.data_lock = -1;
  }
  if (!app.application) return;
  g_object_unref(app.application);
  app.application = nullptr;
}

}  // namespace tramelot::app
