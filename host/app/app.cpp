/*
 * Sets up the application's single window in a fixed order. First the web context is created and
 * given the app scheme, download handling and, under automation, WebDriver sessions, all before
 * any view exists. Next the window and a content manager holding the bridge and the network block
 * are made, and the view is created with that manager. Then the view is placed, handlers for the
 * title, closing, printing and script dialogs are connected, and the first document is loaded
 * before the window is shown, focused and presented.
 */
#include "app/app.h"

#include "app/automation.h"
#include "app/bridge.h"
#include "app/closing.h"
#include "app/compat.h"
#include "app/downloads.h"
#include "app/navigation.h"
#include "app/network.h"
#include "app/print.h"
#include "app/scheme.h"
#include "app/script_dialogs.h"
#include "app/web_context.h"
#include "app/window.h"
#include "app_rules/settings.h"

namespace tramelot::app {

void open_main_window(App& app) {
  const AppContext& context = *app.context;
  app.web_context = create_web_context(context);
  register_app_scheme(app);
  handle_downloads(app);
  if (context.automation) accept_automation(app);

  app.window = create_main_window();

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  install_bridge(app, content);
  block_network_loads(app, content);
  app.view = create_web_view(app.web_context, content, context.automation);
  // The view was created with this manager in the line above, so dropping the local reference here
  // leaves the view as its only holder.
  g_object_unref(content);  // the view keeps it
  guard_navigation(app);

  gtk_container_add(GTK_CONTAINER(app.window), GTK_WIDGET(app.view));
  follow_document_title(app.window, app.view);
  handle_close_requests(app);
  handle_print_requests(app);
  handle_script_dialogs(app);

  webkit_web_view_load_uri(app.view, kFirstDocument);
  gtk_widget_show_all(app.window);
  gtk_widget_grab_focus(GTK_WIDGET(app.view));
  gtk_window_present(GTK_WINDOW(app.window));
}

}  // namespace tramelot::app
