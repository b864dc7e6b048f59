#include "app/bridge_http.h"

#include <libsoup/soup.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/compat.h"
#include "app/rules.h"
#include "app/scheme.h"
#include "projects/dispatch.h"

namespace tramelot::app {

namespace {

// Reads the whole request body. False when the stream fails.
bool read_body(WebKitURISchemeRequest* request, std::vector<std::uint8_t>& body) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return true;  // an empty body comes as no stream
  constexpr std::size_t kChunk = 1 << 20;
  bool ok = true;
  for (;;) {
    const std::size_t old = body.size();
    body.resize(old + kChunk);
    gsize got = 0;
    if (!g_input_stream_read_all(stream, body.data() + old, kChunk, &got, nullptr, nullptr)) {
      ok = false;
    }
    body.resize(old + got);
    if (!ok || got < kChunk) break;
  }
  g_object_unref(stream);
  return ok;
}

template <class Owner>
GBytes* bytes_owning(Owner&& owner) {
  auto* held = new Owner(std::move(owner));
  return g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer p) { delete static_cast<Owner*>(p); }, held);
}

}  // namespace

void handle_bridge_request(WebKitURISchemeRequest* request, std::string_view command) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  const char* referer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (auto refusal =
          check_bridge_request(webkit_uri_scheme_request_get_http_method(request),
                               view ? webkit_web_view_get_uri(view) : nullptr, origin, referer)) {
    respond_text(request, refusal->status, refusal->message);
    return;
  }

  std::string args = "{}";
  if (const char* header =
          headers ? soup_message_headers_get_one(headers, "X-Tramelot-Args") : nullptr) {
    gchar* decoded = g_uri_unescape_string(header, nullptr);
    if (!decoded) {
      respond_text(request, 400, std::string(command) + ": argomenti non leggibili");
      return;
    }
    args = decoded;
    g_free(decoded);
  }
  std::vector<std::uint8_t> body;
  if (!read_body(request, body)) {
    respond_text(request, 400, std::string(command) + ": dati della richiesta non leggibili");
    return;
  }

  // write_pdf's bytes always travel as the body on this route, an empty one included.
  std::optional<std::span<const std::uint8_t>> bytes;
  if (command == "write_pdf") bytes = std::span<const std::uint8_t>(body.data(), body.size());
  projects::Outcome outcome = projects::invoke(command, args, bytes);
  if (!outcome.ok) {
    respond_text(request, 400, outcome.error);
  } else if (outcome.binary) {
    respond(request, 200, "application/octet-stream", bytes_owning(std::move(outcome.bytes)));
  } else {
    respond(request, 200, "application/json", bytes_owning(std::move(outcome.json)));
  }
}

}  // namespace tramelot::app
