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
#include "app/downloads.h"
#include "app/scheme.h"
#include "app_rules/command_pool.h"
#include "app_rules/message.h"
#include "app_rules/recognition.h"
#include "app_rules/rules.h"
#include "app_rules/save_file.h"
#include "projects/dispatch.h"

namespace tramelot::app {

namespace {

// The byte route's write of a file chosen in a save dialog: {"handle"} as the arguments, the
// file's bytes as the body.
constexpr std::string_view kWriteFile = "write_file";

// Reads `stream` to its end, or until more than `limit` bytes are in `body`. False when the
// stream fails.
bool read_stream(GInputStream* stream, std::vector<std::uint8_t>& body, std::size_t limit) {
  constexpr std::size_t kChunk = 1 << 20;
  for (;;) {
    const std::size_t old = body.size();
    body.resize(old + kChunk);
    gsize got = 0;
    const bool ok =
        g_input_stream_read_all(stream, body.data() + old, kChunk, &got, nullptr, nullptr);
    body.resize(old + got);
    if (!ok) return false;
    if (got < kChunk || body.size() > limit) return true;
  }
}

using Stream = std::shared_ptr<GInputStream>;

// The request body's stream; null for an empty body.
Stream body_stream(WebKitURISchemeRequest* request) {
  return Stream(webkit_uri_scheme_request_get_http_body(request), [](GInputStream* s) {
    if (s) g_object_unref(s);
  });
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
  // Held until the answer, and let go with the answer's closure whatever happens to it.
  std::shared_ptr<WebKitURISchemeRequest> held(
      WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
      [](WebKitURISchemeRequest* r) { g_object_unref(r); });
  std::string name(command);
  auto done = [held, name](projects::Outcome outcome) {
    if (!outcome.ok && outcome.error.empty()) outcome.error = name + ": errore imprevisto";
    answer(held.get(), std::move(outcome));
  };

  if (is_recognition_command(command)) {
    // A page image is megabytes, which the stream gives slowly: it is checked against its
    // description first, then read by the worker that recognises it, never here.
    auto most = recognition_body_limit(command, args);
    if (!most.ok()) {
      respond_text(request, 400, most.error());
      return;
    }
    // The answer holds the stream too, so that it is let go on this thread, as WebKit's
    // objects expect; the worker only reads it.
    Stream stream = body_stream(request);
    BodyReader reader = [stream, limit = most.value()](std::vector<std::uint8_t>& body) {
      return !stream || read_stream(stream.get(), body, limit);
    };
    invoke_recognition(
        std::move(name), std::move(args), std::move(reader),
        [stream, done = std::move(done)](projects::Outcome outcome) { done(std::move(outcome)); });
    return;
  }

  if (command == kWriteFile) {
    // An exported image is tens of megabytes: read and written by a worker, never here.
    auto handle = parse_save_handle(args);
    if (!handle.value) return respond_text(request, 400, handle.error);
    auto path = saved_file(*handle.value);
    if (!path)
      return respond_text(request, 400,
                          "write_file: il file non è stato scelto in questa sessione");
    Stream stream = body_stream(request);
    run_command(
        [stream, path = std::move(*path)] {
          projects::Outcome outcome;
          std::vector<std::uint8_t> body;
          if (stream && !read_stream(stream.get(), body, SIZE_MAX)) {
            outcome.error = "write_file: dati della richiesta non leggibili";
          } else if (auto failure = write_text_file(
                         path, std::string_view(reinterpret_cast<const char*>(body.data()),
                                                body.size()))) {
            outcome.error = std::move(*failure);
          } else {
            outcome.ok = true;
            outcome.json = "null";
          }
          return outcome;
        },
        [stream, done = std::move(done)](projects::Outcome outcome) { done(std::move(outcome)); });
    return;
  }

  std::vector<std::uint8_t> body;
  if (Stream stream = body_stream(request); stream && !read_stream(stream.get(), body, SIZE_MAX)) {
    respond_text(request, 400, std::string(command) + ": dati della richiesta non leggibili");
    return;
  }

  run_command(
      [name, args = std::move(args), body = std::move(body)] {
        // write_pdf's bytes and write_project's text always travel as the body on this route,
        // an empty one included.
        std::optional<std::span<const std::uint8_t>> bytes;
        if (projects::takes_body(name))
          bytes = std::span<const std::uint8_t>(body.data(), body.size());
        return projects::invoke(name, args, bytes);
      },
      std::move(done));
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
