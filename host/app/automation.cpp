/*
 * Lets WebKitWebDriver sessions drive the window. accept_automation connects to the context's
 * automation-started signal, passing the App as user data. Each session that starts is labelled
 * with the product's name and version. When it asks for a web view, it is given the view that
 * already exists.
 */
#include "app/automation.h"

#include "app/compat.h"
#include "app_rules/settings.h"

namespace tramelot::app {

namespace {

// The session drives the one view there is; it never gets a second window.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  // The view is read when the session asks for it, not when the handler is connected, so app.view
  // only needs to be set by then.
  return static_cast<App*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kProductName);
  webkit_application_info_set_version(info, kVersionMajor, kVersionMinor, kVersionMicro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void accept_automation(App& app) {
  g_signal_connect(app.web_context, "automation-started", G_CALLBACK(on_automation_started), &app);
}

}  // namespace tramelot::app
