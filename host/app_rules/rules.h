// Which addresses the application lets through. Pure functions (GLib only), so they can be
// tested without a window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tramelot::app {

// True for tramelot://app and every address below it, nothing else (no other host, user or port).
// The text is compared as written: a percent-encoded spelling of the host is another origin.
bool is_app_uri(std::string_view uri);

enum class Navigation {
  kAllow,          // the application's own documents, its blobs, about:blank
  kOpenInBrowser,  // a web address the user followed: the default browser takes it
  kRefuse,         // everything else stays out of the view
};

Navigation classify_navigation(std::string_view uri, bool user_gesture);

// The address to hand to the system for `url`, re-serialised from its parts, or nothing when the
// opener does not take it: mailto, tel, http and https (the last two with a host and without a
// user or password), with no white space, control or invisible formatting characters, and no
// backslash (which browsers read as a slash and other parsers do not). Non-ASCII characters are
// percent-encoded, an international host name becomes its ASCII form.
std::optional<std::string> browser_address(std::string_view url);

struct Refusal {
  unsigned status;
  std::string message;
};

// Requests on the bridge's byte route come only from the application's own document, as POST,
// never from another origin, and carry the bridge's token. Null arguments are absent values.
std::optional<Refusal> check_bridge_request(const char* method, const char* view_uri,
                                            const char* origin, const char* referer,
                                            const char* token, std::string_view expected_token);

// Compares a token sent by the page with the run's own, in time independent of where they differ.
bool same_token(std::string_view sent, std::string_view expected);

}  // namespace tramelot::app
