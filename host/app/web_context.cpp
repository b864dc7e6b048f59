#include "app/web_context.h"

#include "app/compat.h"
#include "app_rules/settings.h"

namespace tramelot::app {

WebKitWebContext* create_web_context(const AppContext& context) {
  // Explicit folders: otherwise WebKit names them after the binary, and localStorage would not
  // follow the application.
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", context.data_dir.c_str(),
                                      "base-cache-directory", context.cache_dir.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  webkit_web_context_set_sandbox_enabled(web_context, TRUE);
  if (context.automation) webkit_web_context_set_automation_allowed(web_context, TRUE);

  // Secure, so that the document is a secure context (crypto.randomUUID); CORS-enabled, so
  // that fetch, module scripts and the module worker treat it like http.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  return web_context;
}

WebKitWebView* create_web_view(WebKitWebContext* web_context, WebKitUserContentManager* content,
                               bool automation) {
  return WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                   content, "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
}

}  // namespace tramelot::app
