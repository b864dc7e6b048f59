// The web context: persistent website data, the sandbox, the private scheme, automation.
#pragma once

#include "app/app.h"

namespace tramelot::app {

WebKitWebContext* create_web_context(const AppContext& context);

// The view, with the bridge's content manager; marked as driven by automation when it is.
WebKitWebView* create_web_view(WebKitWebContext* web_context, WebKitUserContentManager* content,
                               bool automation);

}  // namespace tramelot::app
