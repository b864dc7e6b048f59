#include "app/closing.h"

#include <memory>

#include "app/compat.h"

namespace tramelot::app {

namespace {

constexpr const char* kFlush =
    "if (typeof window.tramelotFlush === 'function') { await window.tramelotFlush(); }\n"
    "return true;";

struct FlushWait {
  bool done = false;
};

void on_flushed(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<FlushWait>> wait(static_cast<std::shared_ptr<FlushWait>*>(data));
  // Whatever the answer (a rejected flush, a crashed web process), the window may close now.
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                              result, &error)) {
    g_object_unref(value);
  }
  g_clear_error(&error);
  (*wait)->done = true;
}

gboolean on_timeout(gpointer data) {
  static_cast<FlushWait*>(data)->done = true;
  return G_SOURCE_REMOVE;
}

// Waits for the flush inside the request, running the main loop meanwhile, and destroys the
// window before returning: WebKitWebDriver, when it deletes a session, expects the window to be
// gone once its close request has returned.
void close_after_flush(App& app) {
  if (app.closing) return;  // a second request while waiting adds nothing
  app.closing = true;
  auto wait = std::make_shared<FlushWait>();
  const guint timeout = g_timeout_add(kFlushTimeoutMs, on_timeout, wait.get());
  webkit_web_view_call_async_javascript_function(app.view, kFlush, -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_flushed,
                                                 new std::shared_ptr<FlushWait>(wait));
  const bool timed_out = [&] {
    while (!wait->done) g_main_context_iteration(nullptr, TRUE);
    return !g_main_context_find_source_by_id(nullptr, timeout);
  }();
  if (!timed_out) g_source_remove(timeout);
  gtk_widget_destroy(app.window);  // "destroy" ends the main loop
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  close_after_flush(*static_cast<App*>(data));
  return TRUE;  // the window is destroyed above, or is being closed already
}

void on_view_close(WebKitWebView*, gpointer data) { close_after_flush(*static_cast<App*>(data)); }

}  // namespace

void handle_close_requests(App& app) {
  g_signal_connect(app.window, "delete-event", G_CALLBACK(on_delete_event), &app);
  g_signal_connect(app.view, "close", G_CALLBACK(on_view_close), &app);
  g_signal_connect(app.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
}

}  // namespace tramelot::app
