// What the application lets into its view, hands to the browser, and lets reach the bridge.
#include "app_rules/rules.h"

#include <gtest/gtest.h>

#include "app_rules/settings.h"

namespace {

using tramelot::app::browser_address;
using tramelot::app::check_bridge_request;
using tramelot::app::classify_navigation;
using tramelot::app::is_app_uri;
using tramelot::app::kOrigin;
using tramelot::app::Navigation;
using tramelot::app::same_token;

TEST(Rules, OnlyTheApplicationsOwnOriginIsTheApp) {
  const std::pair<const char*, bool> cases[] = {
      {"tramelot://app/index.html", true},
      {"tramelot://app/app/main.js?x=1#y", true},
      {"tramelot://app", true},
      {"TRAMELOT://app/index.html", true},     // schemes are case-insensitive
      {"tramelot://APP/index.html", false},    // another spelling is another origin
      {"tramelot://a%70p/index.html", false},  // compared as written, not after decoding
      {"tramelot://app%2Fx/index.html", false},
      {"tramelot://app./index.html", false},
      {"tramelot://app.evil/index.html", false},
      {"tramelot://evil/index.html", false},
      {"tramelot://user@app/index.html", false},
      {"tramelot://app:8080/index.html", false},
      {"https://app/index.html", false},
      {"file:///index.html", false},
      {"tramelot:app/index.html", false},
      {"", false},
      {"not a uri", false},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(is_app_uri(uri), expected) << uri;
}

TEST(Rules, NavigationsStayInsideTheApplication) {
  struct Case {
    const char* uri;
    bool user_gesture;
    Navigation expected;
  };
  const Case cases[] = {
      {"tramelot://app/index.html", false, Navigation::kAllow},
      {"about:blank", false, Navigation::kAllow},
      {"blob:tramelot://app/5b1c6f0e-8c11-4a8e-9a57-8f1f0d0f8d11", true, Navigation::kAllow},
      {"https://example.org/", true, Navigation::kOpenInBrowser},
      {"http://example.org/page", true, Navigation::kOpenInBrowser},
      // A script leaving on its own does not start the browser.
      {"https://example.org/", false, Navigation::kRefuse},
      // A PDF dropped from the file manager arrives as a file: navigation.
      {"file:///home/me/Dispensa.pdf", true, Navigation::kRefuse},
      {"blob:https://example.org/5b1c6f0e", true, Navigation::kRefuse},
      {"blob:tramelot://evil/5b1c6f0e", true, Navigation::kRefuse},
      {"tramelot://evil/index.html", true, Navigation::kRefuse},
      {"about:srcdoc", false, Navigation::kRefuse},
      {"data:text/html,<p>x</p>", true, Navigation::kRefuse},
      {"javascript:alert(1)", true, Navigation::kRefuse},
      {"mailto:a@example.org", true, Navigation::kRefuse},
      {"https:no-host", true, Navigation::kRefuse},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_navigation(c.uri, c.user_gesture), c.expected)
        << c.uri << (c.user_gesture ? " (user)" : " (script)");
  }
}

TEST(Rules, TheBrowserGetsWebMailAndPhoneAddressesReSerialised) {
  const std::pair<const char*, const char*> accepted[] = {
      {"https://example.org/a?b=c#d", "https://example.org/a?b=c#d"},
      {"http://example.org", "http://example.org"},
      {"HTTPS://example.org/", "https://example.org/"},
      {"https://example.org:8443/x", "https://example.org:8443/x"},
      {"https://[::1]/x", "https://[::1]/x"},
      {"mailto:studente@example.org?subject=Ciao", "mailto:studente@example.org?subject=Ciao"},
      {"tel:+390612345678", "tel:+390612345678"},
      // Escapes stay as written; what a browser would escape is escaped.
      {"https://example.org/a%20b%2Fc", "https://example.org/a%20b%2Fc"},
      {"https://example.org/Citt\xc3\xa0?q=\xc3\xa8#\xc3\xb9",
       "https://example.org/Citt%C3%A0?q=%C3%A8#%C3%B9"},
      {"https://example.org/<x>|{y}", "https://example.org/%3Cx%3E%7C%7By%7D"},
      {"https://bücher.example/", "https://xn--bcher-kva.example/"},
  };
  for (const auto& [url, expected] : accepted) {
    EXPECT_EQ(browser_address(url), std::optional<std::string>(expected)) << url;
  }

  const char* const refused[] = {
      "file:///etc/passwd", "javascript:alert(1)", "tramelot://app/index.html",
      "ftp://example.org/", "data:text/html,x", "https://", "https:///path", "example.org", "",
      "mailto:", "mailto://example.org",
      // A user and password part shows one host and opens another.
      "https://user:password@example.org/", "https://example.org@evil.example/",
      "https://@example.org/",
      // White space and control characters, anywhere.
      "https://example.org/a b", "https://example.org/\t", " https://example.org/",
      "https://example.org/\n--new-window", "https://example.org/\x7f",
      "https://example.org/\xc2\x85",      // NEL, a C1 control
      "https://example.org/\xc2\xa0",      // no-break space
      "https://example.org/\xe2\x80\xae",  // right-to-left override
      "https://example.org/\xe2\x80\x8b",  // zero-width space
      "https://example.org/\xe3\x80\x80",  // ideographic space
      // Read differently by browsers and by other parsers.
      "https://example.org\\@evil.example/", "https://ex%61mple.org/", "https://example.org/%zz",
      "https://example.org/%4",
      "https://example.org/\xff",  // not UTF-8
  };
  for (const char* url : refused) EXPECT_EQ(browser_address(url), std::nullopt) << url;
  EXPECT_EQ(browser_address(std::string_view("https://example.org/\0x", 22)), std::nullopt);
  EXPECT_EQ(browser_address("https://example.org/" + std::string(40000, 'a')), std::nullopt);
}

TEST(Rules, TokensMatchOnlyWhenEqualAndPresent) {
  EXPECT_TRUE(same_token("0123abcd", "0123abcd"));
  EXPECT_FALSE(same_token("0123abce", "0123abcd"));
  EXPECT_FALSE(same_token("0123abc", "0123abcd"));
  EXPECT_FALSE(same_token("", ""));  // a run without a token lets nobody in
}

TEST(Rules, BridgeRequestsComeOnlyFromTheApplicationsDocumentAsPost) {
  const char* const page = "tramelot://app/index.html";
  const char* const token = "5f0c2a9e";
  EXPECT_FALSE(check_bridge_request("POST", page, nullptr, nullptr, token, token));
  EXPECT_FALSE(check_bridge_request("POST", page, "tramelot://app", page, token, token));

  struct Case {
    const char* label;
    const char* method;
    const char* view;
    const char* origin;
    const char* referer;
    const char* token;
    unsigned status;
  };
  const Case refused[] = {
      {"GET", "GET", page, nullptr, nullptr, token, 405},
      {"no method", nullptr, page, nullptr, nullptr, token, 405},
      {"no view", "POST", nullptr, nullptr, nullptr, token, 403},
      {"foreign document", "POST", "https://example.org/", nullptr, nullptr, token, 403},
      {"encoded host", "POST", "tramelot://a%70p/index.html", nullptr, nullptr, token, 403},
      {"foreign origin", "POST", page, "https://example.org", nullptr, token, 403},
      {"encoded origin", "POST", page, "tramelot://a%70p", nullptr, token, 403},
      {"opaque origin", "POST", page, "null", nullptr, token, 403},
      {"foreign referer", "POST", page, nullptr, "https://example.org/x", token, 403},
      {"no token", "POST", page, kOrigin, page, nullptr, 403},
      {"wrong token", "POST", page, kOrigin, page, "5f0c2a9f", 403},
  };
  for (const Case& c : refused) {
    const auto refusal =
        check_bridge_request(c.method, c.view, c.origin, c.referer, c.token, token);
    ASSERT_TRUE(refusal) << c.label;
    EXPECT_EQ(refusal->status, c.status) << c.label;
    EXPECT_FALSE(refusal->message.empty()) << c.label;
  }
}

}  // namespace
