// The host side of window.tramelotHost: injects bridge.js into the document and answers its
// messages (commands, the folder dialog, the opener).
#pragma once

#include "app/app.h"

namespace tramelot::app {

void install_bridge(App& app, WebKitUserContentManager* content);

}  // namespace tramelot::app
