// The shapes of the bridge's messages: what passes, and the error for what does not.
#include "app/message.h"

#include <gtest/gtest.h>

namespace {

using tramelot::app::parse_bridge_message;
using tramelot::app::parse_folder_options;
using tramelot::app::parse_open_url;

TEST(BridgeMessage, CarriesTheArgumentsAsThePageWroteThem) {
  const auto parsed = parse_bridge_message(
      R"({"op":"invoke","cmd":"write_project","args":{"root":"/r","json":"{\"a\": [1, 2]}"}})");
  ASSERT_TRUE(parsed.value) << parsed.error;
  EXPECT_EQ(parsed.value->op, "invoke");
  EXPECT_EQ(parsed.value->cmd, "write_project");
  EXPECT_EQ(parsed.value->args_json, R"({"root":"/r","json":"{\"a\": [1, 2]}"})");

  const auto without_args = parse_bridge_message(R"({"cmd":"list_projects","op":"invoke"})");
  ASSERT_TRUE(without_args.value);
  EXPECT_EQ(without_args.value->args_json, "{}");

  const auto dialog = parse_bridge_message(R"({"op":"dialog.open","args":{"directory":true}})");
  ASSERT_TRUE(dialog.value);
  EXPECT_EQ(dialog.value->op, "dialog.open");
}

TEST(BridgeMessage, RefusesEveryOtherShapeWithAClearError) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "non è un oggetto JSON valido"},
      {"not json", "non è un oggetto JSON valido"},
      {R"(["invoke"])", "non è un oggetto JSON valido"},
      {R"("invoke")", "non è un oggetto JSON valido"},
      {R"({"op":"invoke","cmd":"x","args":{}} {})", "non è un oggetto JSON valido"},
      {R"({"op":"invoke","cmd":"x","args":{})", "non è un oggetto JSON valido"},
      {R"({"cmd":"list_projects","args":{}})", "manca il campo op"},
      {R"({"op":"delete_everything"})", "operazione sconosciuta: delete_everything"},
      {R"({"op":"invoke","args":{}})", "invoke: manca il nome del comando"},
      {R"({"op":"invoke","cmd":42})", "cmd deve essere un testo"},
      {R"({"op":"invoke","cmd":"list_projects","args":[1]})", "args deve essere un oggetto"},
      {R"({"op":"invoke","cmd":"list_projects","args":"{}"})", "args deve essere un oggetto"},
  };
  for (const auto& [text, error] : cases) {
    const auto parsed = parse_bridge_message(text);
    EXPECT_FALSE(parsed.value) << text;
    EXPECT_NE(parsed.error.find(error), std::string::npos) << text << " -> " << parsed.error;
  }
}

TEST(FolderOptions, OneFolderWithAnOptionalTitle) {
  const auto titled = parse_folder_options(
      R"({"directory":true,"multiple":false,"title":"Scegli la cartella dei progetti"})");
  ASSERT_TRUE(titled.value) << titled.error;
  EXPECT_EQ(titled.value->title, "Scegli la cartella dei progetti");

  const auto untitled = parse_folder_options(R"({"directory":true,"title":null})");
  ASSERT_TRUE(untitled.value) << untitled.error;
  EXPECT_FALSE(untitled.value->title);

  for (const char* refused :
       {R"({})", R"({"directory":false})", R"({"directory":true,"multiple":true})",
        R"({"directory":"yes"})", R"({"directory":true,"title":7})", R"([])"}) {
    const auto parsed = parse_folder_options(refused);
    EXPECT_FALSE(parsed.value) << refused;
    EXPECT_TRUE(parsed.error.starts_with("dialog.open: ")) << refused;
  }
}

TEST(OpenUrl, TakesAnAddressOfAnAcceptedScheme) {
  const auto ok = parse_open_url(R"({"url":"https://example.org/guida"})");
  ASSERT_TRUE(ok.value) << ok.error;
  EXPECT_EQ(*ok.value, "https://example.org/guida");

  for (const char* refused : {R"({})", R"({"url":5})", R"({"url":"file:///etc/passwd"})",
                              R"j({"url":"javascript:alert(1)"})j"}) {
    const auto parsed = parse_open_url(refused);
    EXPECT_FALSE(parsed.value) << refused;
    EXPECT_TRUE(parsed.error.starts_with("opener.openUrl: ")) << refused;
  }
}

}  // namespace
