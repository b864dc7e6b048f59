#include "app_rules/rules.h"

#include <glib.h>

#include <cstring>
#include <memory>

#include "app_rules/settings.h"

namespace tramelot::app {

namespace {

// Longer addresses are not links a person follows.
constexpr std::size_t kMaxAddress = 32 * 1024;

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using OwnedText = std::unique_ptr<gchar, GFreeDeleter>;

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = g_ascii_tolower(c);
  return out;
}

// Characters a person cannot see or that split an address in two: white space, controls (C0,
// DEL, C1), and invisible formatting such as bidirectional overrides and zero-width spaces.
bool has_hidden_characters(std::string_view text) {
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_isspace(c) || g_unichar_iscntrl(c) || g_unichar_type(c) == G_UNICODE_FORMAT ||
        g_unichar_type(c) == G_UNICODE_LINE_SEPARATOR ||
        g_unichar_type(c) == G_UNICODE_PARAGRAPH_SEPARATOR ||
        g_unichar_type(c) == G_UNICODE_SPACE_SEPARATOR) {
      return true;
    }
  }
  return false;
}

// Every %-sequence is a valid escape.
bool escapes_valid(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 >= text.size() || !g_ascii_isxdigit(text[i + 1]) || !g_ascii_isxdigit(text[i + 2])) {
      return false;
    }
  }
  return true;
}

// Path, query or fragment with non-ASCII bytes and the characters that are never raw in an
// address percent-encoded; existing escapes stay as written.
std::string encode_component(const char* component) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  if (!component) return out;
  for (const char* p = component; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x80 || std::strchr("\"<>^`{|}", c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The "//user@host:port" part of an address as written, if it has one.
std::string_view authority_of(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || url.substr(colon + 1, 2) != "//") return {};
  const std::string_view rest = url.substr(colon + 3);
  return rest.substr(0, rest.find_first_of("/?#"));
}

// The host as the parser gave it (an international name already in its ASCII form): an IP
// address, or a plain host name.
std::optional<std::string> ascii_host(const char* host) {
  if (!host || !*host) return std::nullopt;
  if (g_hostname_is_ip_address(host)) return std::string(host);
  std::string ascii(host);
  for (char c : ascii) {
    if (!g_ascii_isalnum(c) && c != '-' && c != '.' && c != '_') return std::nullopt;
  }
  return ascii;
}

}  // namespace

bool is_app_uri(std::string_view uri) {
  // Textual on purpose: a parser that decodes %-escapes would take tramelot://a%70p for the app.
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos || lower_ascii(uri.substr(0, colon)) != kScheme) {
    return false;
  }
  constexpr std::string_view authority = "//app";
  const std::string_view rest = uri.substr(colon + 1);
  if (!rest.starts_with(authority)) return false;
  if (uri.find('\0') != std::string_view::npos) return false;
  const std::string_view after = rest.substr(authority.size());
  return after.empty() || after[0] == '/' || after[0] == '?' || after[0] == '#';
}

Navigation classify_navigation(std::string_view uri, bool user_gesture) {
  if (uri == "about:blank" || is_app_uri(uri)) return Navigation::kAllow;
  // Exported files are downloaded from blob: addresses of the application's own origin.
  constexpr std::string_view blob = "blob:";
  if (uri.starts_with(blob) && is_app_uri(uri.substr(blob.size()))) return Navigation::kAllow;
  // A script may try to leave too; only the user's own click reaches the browser.
  const auto address = browser_address(uri);
  if (address && user_gesture && (address->starts_with("http:") || address->starts_with("https:")))
    return Navigation::kOpenInBrowser;
  return Navigation::kRefuse;
}

std::optional<std::string> browser_address(std::string_view url) {
  if (url.empty() || url.size() > kMaxAddress) return std::nullopt;
  if (!g_utf8_validate_len(url.data(), static_cast<gssize>(url.size()), nullptr)) {
    return std::nullopt;  // a NUL included
  }
  // An escaped host is decoded by some parsers and not by others.
  if (has_hidden_characters(url) || url.find('\\') != std::string_view::npos ||
      !escapes_valid(url) || authority_of(url).find('%') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string text(url);
  // Escapes in the path, query and fragment stay as written.
  UriPtr uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!uri) return std::nullopt;
  const std::string scheme = lower_ascii(g_uri_get_scheme(uri.get()));
  const bool web = scheme == "http" || scheme == "https";
  if (!web && scheme != "mailto" && scheme != "tel") return std::nullopt;
  if (g_uri_get_userinfo(uri.get())) return std::nullopt;

  std::optional<std::string> host;
  if (web) {
    host = ascii_host(g_uri_get_host(uri.get()));
    if (!host) return std::nullopt;
  } else if (g_uri_get_host(uri.get())) {
    return std::nullopt;  // mailto://… and tel://… are not addresses these programs take
  }
  const std::string path = encode_component(g_uri_get_path(uri.get()));
  if (!web && path.empty()) return std::nullopt;
  const char* query = g_uri_get_query(uri.get());
  const char* fragment = g_uri_get_fragment(uri.get());
  const std::string encoded_query = encode_component(query);
  const std::string encoded_fragment = encode_component(fragment);
  OwnedText joined(g_uri_join(G_URI_FLAGS_ENCODED, scheme.c_str(), nullptr,
                              host ? host->c_str() : nullptr, g_uri_get_port(uri.get()),
                              path.c_str(), query ? encoded_query.c_str() : nullptr,
                              fragment ? encoded_fragment.c_str() : nullptr));
  if (!joined) return std::nullopt;
  return std::string(joined.get());
}

bool same_token(std::string_view sent, std::string_view expected) {
  if (expected.empty() || sent.size() != expected.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    diff |= static_cast<unsigned char>(sent[i] ^ expected[i]);
  }
  return diff == 0;
}

std::optional<Refusal> check_bridge_request(const char* method, const char* view_uri,
                                            const char* origin, const char* referer,
                                            const char* token, std::string_view expected_token) {
  if (!method || std::strcmp(method, "POST") != 0) {
    return Refusal{405, "bridge: usare POST"};
  }
  if (!view_uri || !is_app_uri(view_uri)) {
    return Refusal{403, "bridge: ammesso solo dal documento dell'applicazione"};
  }
  if ((origin && std::strcmp(origin, kOrigin) != 0) || (referer && !is_app_uri(referer))) {
    return Refusal{403, "bridge: richiesta da un'altra origine"};
  }
  if (!token || !same_token(token, expected_token)) {
    return Refusal{403, "bridge: ammesso solo dal documento dell'applicazione"};
  }
  return std::nullopt;
}

}  // namespace tramelot::app
