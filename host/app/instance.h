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

// Takes the lock of the application's data folder (its localStorage, and so its projects
// folder) for as long as this process runs. False when another running TRAMELOT holds it, a
// normal start or an automation run alike: two windows on the same projects would overwrite each
// other's saves, and automation runs stay off the bus, where the single-instance check lives.
// Without a usable lock file the program runs, as without a session bus.
bool claim_data_folder(App& app);

// Releases what claim_single_instance() and claim_data_folder() hold.
void release_single_instance(App& app);

}  // namespace tramelot::app
