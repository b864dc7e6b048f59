// The bridge's per-run token and the inspector variables of the start.
#include "app_rules/token.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app_rules/inspector.h"

namespace {

using tramelot::app::insert_bridge_token;
using tramelot::app::new_bridge_token;

TEST(BridgeToken, IsFreshRandomHexEachRun) {
  const std::string a = new_bridge_token();
  const std::string b = new_bridge_token();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
  EXPECT_NE(a, b);
}

TEST(BridgeToken, TakesTheScriptsOnePlaceholder) {
  EXPECT_EQ(insert_bridge_token("const T = '@BRIDGE_TOKEN@'; go(T);", "ab12"),
            "const T = 'ab12'; go(T);");
  // A script without its placeholder, or with two, would leave the bridge without the token.
  EXPECT_EQ(insert_bridge_token("const T = '';", "ab12"), std::nullopt);
  EXPECT_EQ(insert_bridge_token("'@BRIDGE_TOKEN@' '@BRIDGE_TOKEN@'", "ab12"), std::nullopt);
}

TEST(Inspector, ServerVariablesAreClearedUnlessUnderAutomation) {
  const auto set_both = [] {
    setenv("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:9222", 1);
    setenv("WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:9223", 1);
  };
  set_both();
  tramelot::app::close_inspector_unless_automated({"--automation"});
  EXPECT_STREQ(std::getenv("WEBKIT_INSPECTOR_SERVER"), "127.0.0.1:9222");
  EXPECT_STREQ(std::getenv("WEBKIT_INSPECTOR_HTTP_SERVER"), "127.0.0.1:9223");

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--automationX"}, {"automation"}}) {
    set_both();
    tramelot::app::close_inspector_unless_automated(args);
    EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_SERVER"), nullptr);
    EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_HTTP_SERVER"), nullptr);
  }
}

}  // namespace
