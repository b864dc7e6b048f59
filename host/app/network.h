// The web view opens no network connection, whatever a page or a project file asks: the
// interface is served from the program, and a project's text, images or links must not be able
// to reach out. Two walls, each enough on its own:
// - a Content-Security-Policy on every answer of the application's scheme: scripts, styles,
//   fonts, workers, frames and connections from the scheme itself only, images also from blob:
//   and data:, no inline script or eval;
// - WebKit's content filter, which blocks every http, https, ws, wss and ftp load of the view.
#pragma once

#include "app/app.h"

namespace tramelot::app {

// Style attributes stay allowed: the document's markup carries one, and a style attribute can
// fetch nothing the other directives let through. <style> elements and inline script cannot.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; style-src-attr 'unsafe-inline'; "
    "img-src 'self' blob: data:; font-src 'self'; connect-src 'self'; worker-src 'self'; "
    "frame-src 'self'; base-uri 'none'; form-action 'none'";

// Compiles the content filter and adds it to `content`. Waits for the compilation (some tens
// of milliseconds, running the main loop meanwhile), because a filter added after the document
// started loading would let its first requests out.
void block_network_loads(const App& app, WebKitUserContentManager* content);

}  // namespace tramelot::app
