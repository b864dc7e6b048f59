#include "app/navigation.h"

#include "app/compat.h"
#include "app/opener.h"
#include "app_rules/rules.h"

namespace tramelot::app {

namespace {

// Navigations and new windows of every frame come through here. A page from anywhere else must
// never load into the view, where it would inherit the bridge; files dropped from the system
// arrive as file: navigations and are refused too.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri ? uri : "";
  switch (classify_navigation(target, webkit_navigation_action_is_user_gesture(action))) {
    case Navigation::kAllow:
      webkit_policy_decision_use(decision);
      break;
    case Navigation::kOpenInBrowser:
      // The browser gets the address as re-serialised from its checked parts.
      if (auto address = browser_address(target)) {
        launch_default(*address, [](std::optional<std::string>) {});
      }
      webkit_policy_decision_ignore(decision);
      break;
    case Navigation::kRefuse:
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

}  // namespace

void guard_navigation(App& app) {
  g_signal_connect(app.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace tramelot::app
