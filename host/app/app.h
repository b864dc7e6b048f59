// The one window of the run and what hangs off it. Lives in main() for the whole run; signal
// handlers receive it as their user data.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/context.h"

namespace tramelot::app {

struct App {
  const AppContext* context = nullptr;
  WebKitWebContext* web_context = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* window = nullptr;
  GtkApplication* application = nullptr;  // the single-instance claim, see instance.h
  int data_lock = -1;                     // the data folder's lock, see instance.h

  bool closing = false;  // see closing.h

  bool folder_dialog_open = false;
};

// Creates the web context, the window and its web view with the bridge, and starts loading the
// first document.
void open_main_window(App& app);

}  // namespace tramelot::app
