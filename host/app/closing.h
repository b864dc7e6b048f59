// Closing the window. The document may define window.tramelotFlush(): a function returning a
// Promise that resolves once every pending write of the store has finished. Before the window
// goes, the host calls it and waits for the answer at most kFlushTimeoutMs, so that closing right
// after an edit does not lose the edit; then it destroys the window and the run ends.
#pragma once

#include "app/app.h"

namespace tramelot::app {

inline constexpr guint kFlushTimeoutMs = 3000;

// Handles the window's close button and the view's close request (window.close(), or a
// WebDriver session being deleted).
void handle_close_requests(App& app);

}  // namespace tramelot::app
