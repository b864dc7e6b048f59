#include "app/closing.h"

#include "app/compat.h"

namespace tramelot::app {

namespace {

constexpr const char* kFlush =
    "if (typeof window.tramelotFlush === 'function') { await window.tramelotFlush(); }\n"
    "return true;";

void finish_close(App& app) {
  if (app.closed) return;
  app.closed = true;
  if (app.close_timeout) g_source_remove(app.close_timeout);
  app.close_timeout = 0;
  g_cancellable_cancel(app.close_cancellable);
  gtk_widget_destroy(app.window);  // "destroy" ends the main loop
}

void on_flushed(GObject* view, GAsyncResult* result, gpointer data) {
  App& app = *static_cast<App*>(data);
  // Whatever the answer (a rejected flush, a crashed web process), the window closes now.
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
          WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  }
  g_clear_error(&error);
  finish_close(app);
}

gboolean on_timeout(gpointer data) {
  App& app = *static_cast<App*>(data);
  app.close_timeout = 0;
  finish_close(app);
  return G_SOURCE_REMOVE;
}

void request_close(App& app) {
  if (app.closing) return;  // a second request while waiting adds nothing
  app.closing = true;
  app.close_cancellable = g_cancellable_new();
  app.close_timeout = g_timeout_add(kFlushTimeoutMs, on_timeout, &app);
  webkit_web_view_call_async_javascript_function(app.view, kFlush, -1, nullptr, nullptr, nullptr,
                                                 app.close_cancellable, on_flushed, &app);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  request_close(*static_cast<App*>(data));
  return TRUE;  // the window stays until the flush has answered
}

void on_view_close(WebKitWebView*, gpointer data) { request_close(*static_cast<App*>(data)); }

void on_destroy(GtkWidget*, gpointer data) {
  App& app = *static_cast<App*>(data);
  app.closed = true;
  if (app.close_timeout) g_source_remove(app.close_timeout);
  app.close_timeout = 0;
  gtk_main_quit();
}

}  // namespace

void handle_close_requests(App& app) {
  g_signal_connect(app.window, "delete-event", G_CALLBACK(on_delete_event), &app);
  g_signal_connect(app.view, "close", G_CALLBACK(on_view_close), &app);
  g_signal_connect(app.window, "destroy", G_CALLBACK(on_destroy), &app);
}

}  // namespace tramelot::app
