// One running TRAMELOT per user: a second start hands over to the first and leaves.
#pragma once

#include <gtk/gtk.h>

namespace tramelot::app {

struct App;

// The desktop identity: the D-Bus name of the running instance, the desktop entry's file name
// and the icon's name.
inline constexpr const char* kApplicationId = "app.tramelot.Tramelot";

// Claims the application id on the session bus. When another instance already holds it, asks
// that one to come to the front and returns false: this process should exit. Automation runs
// never join or claim it, so that tests run side by side. Without a session bus the program
// runs on its own, as before.
bool claim_single_instance(App& app, bool automation);

// Releases what claim_single_instance() holds.
void release_single_instance(App& app);

}  // namespace tramelot::app
