// WebDriver sessions (WebKitWebDriver), only when started with --automation.
#pragma once

#include "app/app.h"

namespace tramelot::app {

void accept_automation(App& app);

}  // namespace tramelot::app
