/*
 * Hands a URI to the system's default handler without blocking. The caller's callback is boxed in
 * a heap Pending whose ownership travels through GIO's user data. on_launched takes it back into a
 * unique_ptr and reports either nothing or the failure's message.
 */
#include "app/opener.h"

#include <memory>

#include "app/compat.h"

namespace tramelot::app {

namespace {

struct Pending {
  std::function<void(std::optional<std::string>)> done;
};

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  std::optional<std::string> failure;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    // A failure that comes without a GError still reports a text.
    failure = error ? error->message : "unknown error";
    g_clear_error(&error);
  }
  pending->done(std::move(failure));
}

}  // namespace

void launch_default(const std::string& uri, std::function<void(std::optional<std::string>)> done) {
  GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gdk_display_get_default());
  g_app_info_launch_default_for_uri_async(uri.c_str(), G_APP_LAUNCH_CONTEXT(launch), nullptr,
                                          on_launched, new Pending{std::move(done)});
  g_object_unref(launch);
}

}  // namespace tramelot::app
