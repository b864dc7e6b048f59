// The bridge's byte route: POST tramelot://app/__bridge/<command>, arguments as URI-encoded JSON
// in the X-Tramelot-Args header (at most kMaxArgsHeader long), the run's token in
// X-Tramelot-Token, raw bytes in the body (write_pdf's bytes, write_project's and write_ocr's
// UTF-8 text, recognize_page's pixels). The answer is 200 with the result (raw bytes for
// read_pdf and read_ocr, JSON text otherwise), or an error status with the message as plain text.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "app/app.h"

namespace tramelot::app {

void handle_bridge_request(const App& app, WebKitURISchemeRequest* request,
                           std::string_view command);

}  // namespace tramelot::app
