// Every GTK and WebKitGTK version check of the program lives here.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

// Script messages with a reply, request bodies of custom-scheme requests and asynchronous
// download destinations all arrived in WebKitGTK 2.40.
#if !WEBKIT_CHECK_VERSION(2, 40, 0)
#error "TRAMELOT needs WebKitGTK (webkit2gtk-4.1) 2.40 or newer"
#endif

#if !GTK_CHECK_VERSION(3, 24, 0)
#error "TRAMELOT needs GTK 3.24 or newer"
#endif
