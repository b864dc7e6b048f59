/*
 * Classifies addresses using GLib's URI parser. parse reduces an address to its lowercased scheme,
 * host, userinfo presence and port, and each public check builds on those parts. It recognises the
 * application's own origin, sorts navigations into allow, browser or refuse, filters what the
 * opener may launch, and vets requests on the bridge route.
 */
#include "app/rules.h"

#include <glib.h>

#include <cstring>

#include "app/settings.h"

namespace tramelot::app {

namespace {

struct UriParts {
  std::string scheme;
  std::string host;
  bool has_userinfo = false;
  int port = -1;
};

std::optional<UriParts> parse(std::string_view text) {
  // A NUL would cut the C string short, so the parser would judge a shorter address than the one
  // given.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string copy(text);
  GUri* uri = g_uri_parse(copy.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  UriParts parts;
  gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
  parts.scheme = scheme;
  g_free(scheme);
  if (const char* host = g_uri_get_host(uri)) parts.host = host;
  parts.has_userinfo = g_uri_get_userinfo(uri) != nullptr;
  parts.port = g_uri_get_port(uri);
  g_uri_unref(uri);
  return parts;
}

bool is_web(const UriParts& parts) {
  // Requiring a host refuses forms such as "http:foo".
  return (parts.scheme == "http" || parts.scheme == "https") && !parts.host.empty();
}

}  // namespace

bool is_app_uri(std::string_view uri) {
  const auto parts = parse(uri);
  // The host is compared exactly: another spelling would be another origin.
  return parts && parts->scheme == kScheme && parts->host == "app" && !parts->has_userinfo &&
         parts->port == -1;
}

Navigation classify_navigation(std::string_view uri, bool user_gesture) {
  if (uri == "about:blank" || is_app_uri(uri)) return Navigation::kAllow;
  // Exported files are downloaded from blob: addresses of the application's own origin.
  constexpr std::string_view blob = "blob:";
  if (uri.starts_with(blob) && is_app_uri(uri.substr(blob.size()))) return Navigation::kAllow;
  const auto parts = parse(uri);
  // A script may try to leave too; only the user's own click reaches the browser.
  if (parts && is_web(*parts) && user_gesture) return Navigation::kOpenInBrowser;
  return Navigation::kRefuse;
}

bool opener_accepts(std::string_view url) {
  const auto parts = parse(url);
  if (!parts) return false;
  return is_web(*parts) || parts->scheme == "mailto" || parts->scheme == "tel";
}

std::optional<Refusal> check_bridge_request(const char* method, const char* view_uri,
                                            const char* origin, const char* referer) {
  // Checks run in order, so a request that is not POST gets 405 before any origin check.
  if (!method || std::strcmp(method, "POST") != 0) {
    return Refusal{405, "bridge: usare POST"};
  }
  if (!view_uri || !is_app_uri(view_uri)) {
    return Refusal{403, "bridge: ammesso solo dal documento dell'applicazione"};
  }
  // An absent Origin or Referer passes. Only a header that is present and does not match refuses
  // the request.
  if ((origin && std::strcmp(origin, kOrigin) != 0) || (referer && !is_app_uri(referer))) {
    return Refusal{403, "bridge: richiesta da un'altra origine"};
  }
  return std::nullopt;
}

}  // namespace tramelot::app
