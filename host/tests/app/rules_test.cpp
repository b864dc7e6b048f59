// What the application lets into its view, hands to the browser, and lets reach the bridge.
#include "app/rules.h"

#include <gtest/gtest.h>

namespace {

using tramelot::app::check_bridge_request;
using tramelot::app::classify_navigation;
using tramelot::app::is_app_uri;
using tramelot::app::Navigation;
using tramelot::app::opener_accepts;

TEST(Rules, OnlyTheApplicationsOwnOriginIsTheApp) {
  const std::pair<const char*, bool> cases[] = {
      {"tramelot://app/index.html", true},
      {"tramelot://app/app/main.js?x=1#y", true},
      {"tramelot://app", true},
      {"TRAMELOT://app/index.html", true},   // schemes are case-insensitive
      {"tramelot://APP/index.html", false},  // another spelling is another origin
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

TEST(Rules, TheOpenerTakesWebMailAndPhoneAddressesOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/a?b=c", true},
      {"http://example.org", true},
      {"HTTPS://example.org", true},
      {"mailto:studente@example.org?subject=Ciao", true},
      {"tel:+390612345678", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"tramelot://app/index.html", false},
      {"ftp://example.org/", false},
      {"https://", false},
      {"example.org", false},
      {"", false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(opener_accepts(url), expected) << url;
}

TEST(Rules, BridgeRequestsComeOnlyFromTheApplicationsDocumentAsPost) {
  const char* const page = "tramelot://app/index.html";
  EXPECT_FALSE(check_bridge_request("POST", page, nullptr, nullptr));
  EXPECT_FALSE(check_bridge_request("POST", page, "tramelot://app", page));

  struct Case {
    const char* label;
    const char* method;
    const char* view;
    const char* origin;
    const char* referer;
    unsigned status;
  };
  const Case refused[] = {
      {"GET", "GET", page, nullptr, nullptr, 405},
      {"no method", nullptr, page, nullptr, nullptr, 405},
      {"no view", "POST", nullptr, nullptr, nullptr, 403},
      {"foreign document", "POST", "https://example.org/", nullptr, nullptr, 403},
      {"foreign origin", "POST", page, "https://example.org", nullptr, 403},
      {"opaque origin", "POST", page, "null", nullptr, 403},
      {"foreign referer", "POST", page, nullptr, "https://example.org/x", 403},
  };
  for (const Case& c : refused) {
    const auto refusal = check_bridge_request(c.method, c.view, c.origin, c.referer);
    ASSERT_TRUE(refusal) << c.label;
    EXPECT_EQ(refusal->status, c.status) << c.label;
    EXPECT_FALSE(refusal->message.empty()) << c.label;
  }
}

}  // namespace
