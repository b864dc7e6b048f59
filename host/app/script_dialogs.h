// The page's confirmation and alert boxes (window.confirm, window.alert) as the window's own
// modal dialogs, titled with the program's name and with Italian buttons: WebKit's default box
// is titled with the page's address and speaks English. A view driven by automation keeps the
// default box, which the driver answers.
#pragma once

#include "app/app.h"

namespace tramelot::app {

void handle_script_dialogs(App& app);

}  // namespace tramelot::app
