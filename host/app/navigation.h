// Keeps the view on the application's own documents; the rules themselves are in rules.h.
#pragma once

#include "app/app.h"

namespace tramelot::app {

void guard_navigation(App& app);

}  // namespace tramelot::app
