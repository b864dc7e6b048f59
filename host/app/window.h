// The main window: title, sizes and the document's title in the title bar.
#pragma once

#include "app/app.h"

namespace tramelot::app {

// 1280 × 800, at least 860 × 560, placed by the system, with the system's frame.
GtkWidget* create_main_window();

// Shows the view's document title ("<project> — TRAMELOT") in the title bar, "TRAMELOT" while
// the document has none.
void follow_document_title(GtkWidget* window, WebKitWebView* view);

}  // namespace tramelot::app
