// Keeps the view on the application's own documents (navigation.h's rules live in rules.h).
#pragma once

#include "app/app.h"

namespace tramelot::app {

void guard_navigation(App& app);

}  // namespace tramelot::app
