// The private scheme: serves the asset table at tramelot://app/ and routes the bridge's byte
// requests (kBridgePath) to bridge_http.h.
#pragma once

#include <glib.h>

#include <string_view>

#include "app/app.h"

namespace tramelot::app {

void register_app_scheme(App& app);

// Finishes `request` with `body` (taken over), the status and the media type, which is also
// sent as a Content-Type header: fetch() does not see the content type otherwise.
void respond(WebKitURISchemeRequest* request, guint status, const char* media_type, GBytes* body);

// Every answer carries the Content-Security-Policy of network.h.

// A plain UTF-8 text answer, for errors.
void respond_text(WebKitURISchemeRequest* request, guint status, std::string_view text);

}  // namespace tramelot::app
