/*
 * Answers every request on the private scheme. Addresses outside the application, or with a path
 * that cannot be decoded, get 404; paths under the bridge prefix go to the bridge handler;
 * everything else is served from the built-in asset table. respond is the single exit for every
 * answer. It adds the content policy header unless register_app_scheme copied a false setting into
 * send_policy, so registration must come before the first request.
 */
#include "app/scheme.h"

#include <libsoup/soup.h>

#include <cstring>
#include <string>

#include "app/bridge_http.h"
#include "app/compat.h"
#include "app/network.h"
#include "app_rules/rules.h"
#include "app_rules/settings.h"
#include "assets/assets.h"

namespace tramelot::app {

namespace {

// Off only under automation, for the test that tries the content filter alone.
bool send_policy = true;

// The root path stands for index.html. An unknown path gets a 404 naming it, and an asset that
// fails to expand gets a 500.
void serve_asset(WebKitURISchemeRequest* request, const std::string& path) {
  const assets::Entry* entry = assets::find(path == "/" ? "/index.html" : path);
  if (!entry) {
    respond_text(request, 404, "Not found: " + path);
    return;
  }
  // Expanded straight into the buffer the response owns.
  auto* data =
      static_cast<std::uint8_t*>(g_malloc(entry->expanded_size ? entry->expanded_size : 1));
  if (!assets::expand(*entry, std::span(data, entry->expanded_size))) {
    g_free(data);
    respond_text(request, 500, "Damaged asset: " + path);
    return;
  }
  const std::string media_type(entry->media_type);
  respond(request, 200, media_type.c_str(), g_bytes_new_take(data, entry->expanded_size));
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const App& app = *static_cast<const App*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // Paths arrive percent-encoded; a %00 makes the unescape fail.
  gchar* decoded = raw_path ? g_uri_unescape_string(raw_path, nullptr) : nullptr;
  if (!uri || !is_app_uri(uri) || !decoded) {
    g_free(decoded);
    respond_text(request, 404, "Not found");
    return;
  }
  const std::string path = decoded;
  g_free(decoded);
  const std::string_view bridge = kBridgePath;
  // Only the part after the prefix reaches the bridge handler.
  if (path.starts_with(bridge)) {
    handle_bridge_request(app, request, std::string_view(path).substr(bridge.size()));
  } else {
    serve_asset(request, path);
  }
}

}  // namespace

void register_app_scheme(App& app) {
  send_policy = app.context->content_security_policy;
  webkit_web_context_register_uri_scheme(app.web_context, kScheme, on_request, &app, nullptr);
}

void respond(WebKitURISchemeRequest* request, guint status, const char* media_type, GBytes* body) {
  // The stream holds its own reference to the bytes, so the unref at the end drops only the
  // reference taken over from the caller.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, media_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", media_type);
  // On every answer: the document's policy, and that of the PDF engine's worker.
  if (send_policy)
    soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

void respond_text(WebKitURISchemeRequest* request, guint status, std::string_view text) {
  // g_bytes_new copies the text, so `text` may view a temporary string.
  respond(request, status, "text/plain; charset=utf-8", g_bytes_new(text.data(), text.size()));
}

}  // namespace tramelot::app
