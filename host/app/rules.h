// Which addresses the application lets through. Pure functions (GLib only), so they can be
// tested without a window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tramelot::app {

// True for tramelot://app and every address below it, nothing else (no other host, user or port).
bool is_app_uri(std::string_view uri);

enum class Navigation {
  kAllow,          // the application's own documents, its blobs, about:blank
  kOpenInBrowser,  // a web address the user followed: the default browser takes it
  kRefuse,         // everything else stays out of the view
};

Navigation classify_navigation(std::string_view uri, bool user_gesture);

// True for the addresses the opener hands to the system: mailto, tel, http and https (the last
// two with a host).
bool opener_accepts(std::string_view url);

struct Refusal {
  unsigned status;
  std::string message;
};

// Requests on the bridge's byte route come only from the application's own document, as POST,
// and never from another origin. Null arguments are absent values.
std::optional<Refusal> check_bridge_request(const char* method, const char* view_uri,
                                            const char* origin, const char* referer);

}  // namespace tramelot::app
