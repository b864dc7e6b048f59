// Downloads started by the page (exported files): saved where the user chooses.
#pragma once

#include "app/app.h"

namespace tramelot::app {

void handle_downloads(App& app);

}  // namespace tramelot::app
