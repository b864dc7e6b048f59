#include "app/bridge_http.h"

#include <libsoup/soup.h>

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/compat.h"
#include "app/scheme.h"
#include "app_rules/command_pool.h"
#include "app_rules/message.h"
#include "app_rules/rules.h"
#include "projects/dispatch.h"

namespace tramelot::app {

namespace {

// Reads the whole request body. False when the stream fails.
bool read_body(WebKitURISchemeRequest* request, std::vector<std::uint8_t>& body) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return true;  // an empty body comes as no stream
  constexpr std::size_t kChunk = 1 << 20;
  bool ok = true;
  try {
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
  } catch (...) {
    g_object_unref(stream);
    throw;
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

const char* header(SoupMessageHeaders* headers, const char* name) {
  return headers ? soup_message_headers_get_one(headers, name) : nullptr;
}

void answer(WebKitURISchemeRequest* request, projects::Outcome outcome) {
  if (!outcome.ok) {
    respond_text(request, 400, outcome.error);
  } else if (outcome.binary) {
    respond(request, 200, "application/octet-stream", bytes_owning(std::move(outcome.bytes)));
  } else {
    respond(request, 200, "application/json", bytes_owning(std::move(outcome.json)));
  }
}

void handle(const App& app, WebKitURISchemeRequest* request, std::string_view command) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (auto refusal =
          check_bridge_request(webkit_uri_scheme_request_get_http_method(request),
                               view ? webkit_web_view_get_uri(view) : nullptr,
                               header(headers, "Origin"), header(headers, "Referer"),
                               header(headers, "X-Tramelot-Token"), app.context->bridge_token)) {
    respond_text(request, refusal->status, refusal->message);
    return;
  }

  std::string args = "{}";
  if (const char* raw = header(headers, "X-Tramelot-Args")) {
    auto parsed = parse_args_header(command, raw);
    if (!parsed.value) {
      respond_text(request, 400, parsed.error);
      return;
    }
    args = std::move(*parsed.value);
  }
  std::vector<std::uint8_t> body;
  if (!read_body(request, body)) {
    respond_text(request, 400, std::string(command) + ": dati della richiesta non leggibili");
    return;
  }

  // Held until the answer, and let go with the answer's closure whatever happens to it.
  std::shared_ptr<WebKitURISchemeRequest> held(
      WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
      [](WebKitURISchemeRequest* r) { g_object_unref(r); });
  std::string name(command);
  run_command(
      [name, args = std::move(args), body = std::move(body)] {
        // write_pdf's bytes and write_project's text always travel as the body on this route,
        // an empty one included.
        std::optional<std::span<const std::uint8_t>> bytes;
        if (projects::takes_body(name))
          bytes = std::span<const std::uint8_t>(body.data(), body.size());
        return projects::invoke(name, args, bytes);
      },
      [held, name](projects::Outcome outcome) {
        if (!outcome.ok && outcome.error.empty()) outcome.error = name + ": errore imprevisto";
        answer(held.get(), std::move(outcome));
      });
}

}  // namespace

void handle_bridge_request(const App& app, WebKitURISchemeRequest* request,
                           std::string_view command) {
  try {
    handle(app, request, command);
  } catch (const std::bad_alloc&) {
    // A body too large to hold fails this request alone.
    respond_text(request, 500, std::string(command) + ": memoria insufficiente per la richiesta");
  }
}

}  // namespace tramelot::app
