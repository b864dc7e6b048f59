// The floor of the start-up benchmark: the same kind of window and web view as the application
// (1280 x 800, a persistent website-data folder, WebKit's sandbox, a private scheme, WebDriver
// automation behind --automation), showing a one-line page instead of the interface.
// Built by scripts/bench.sh; not part of the application.
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

// The one page served for every request on the private scheme. sizeof PAGE - 1 leaves out the
// terminating NUL, so the length given to WebKit is exactly the markup's bytes.
static const char PAGE[] = "<!doctype html><meta charset=utf-8><title>blank</title><p>.</p>";

// Kept global because the close and automation callbacks are connected with NULL user data and
// still need the window and view.
static GtkWidget *window;
static WebKitWebView *view;

static void serve(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  // PAGE is static, so the stream reads it in place and needs no free function.
  GInputStream *stream = g_memory_input_stream_new_from_data(PAGE, sizeof PAGE - 1, NULL);
  WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(stream, sizeof PAGE - 1);
  webkit_uri_scheme_response_set_content_type(response, "text/html");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Gives each automation session the one existing view, so WebDriver drives the window on screen
// instead of opening another.
static WebKitWebView *session_view(WebKitAutomationSession *session, gpointer data) {
  (void)session;
  (void)data;
  return view;
}

static void automation_started(WebKitWebContext *context, WebKitAutomationSession *session, gpointer data) {
  (void)context;
  (void)data;
  WebKitApplicationInfo *info = webkit_application_info_new();
  webkit_application_info_set_name(info, "blank-view");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(session_view), NULL);
}

// Handles the view's close signal by destroying the window, whose destroy handler then quits the
// main loop.
static void close_view(WebKitWebView *v, gpointer data) {
  (void)v;
  (void)data;
  gtk_widget_destroy(window);
}

int main(int argc, char **argv) {
  // The flag is tested before gtk_init, and only argv[1] is examined.
  gboolean automation = argc > 1 && strcmp(argv[1], "--automation") == 0;
  gtk_init(&argc, &argv);

  // Folders named for this program under the user's data and cache directories; they outlive the
  // run.
  char *data_dir = g_build_filename(g_get_user_data_dir(), "tramelot-blank-view", NULL);
  char *cache_dir = g_build_filename(g_get_user_cache_dir(), "tramelot-blank-view", NULL);
  WebKitWebsiteDataManager *manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, NULL);
  WebKitWebContext *context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "tramelot", serve, NULL, NULL);
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  // Marks the scheme as secure and CORS-enabled, so the page's origin gets those rights too.
  webkit_security_manager_register_uri_scheme_as_secure(security, "tramelot");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "tramelot");
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), NULL);
  }

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  // Ending gtk_main here is what lets the releases after the loop run.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  // Created through g_object_new so that is-controlled-by-automation can be given when the view is
  // constructed.
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "is-controlled-by-automation", automation, NULL));
  g_signal_connect(view, "close", G_CALLBACK(close_view), NULL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, "tramelot://app/index.html");
  gtk_widget_show_all(window);
  gtk_main();

  // The window and view are already destroyed by now; only the context and data manager are still
  // held.
  g_object_unref(context);
  g_object_unref(manager);
  g_free(cache_dir);
  g_free(data_dir);
  return 0;
}
