// The shapes of the bridge's messages: what passes, and the error for what does not.
#include "app_rules/message.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <string>

namespace {

using tramelot::app::answer_error;
using tramelot::app::answer_value;
using tramelot::app::kMaxArgsHeader;
using tramelot::app::parse_args_header;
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

  EXPECT_EQ(parsed.value->token, "");

  const auto without_args =
      parse_bridge_message(R"({"cmd":"list_projects","op":"invoke","token":"ab12"})");
  ASSERT_TRUE(without_args.value);
  EXPECT_EQ(without_args.value->args_json, "{}");
  EXPECT_EQ(without_args.value->token, "ab12");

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
      {R"({"op":"invoke","cmd":"list_projects","token":7})", "token deve essere un testo"},
      // Members nobody reads are still part of the message: it is checked whole.
      {R"({"op":"invoke","cmd":"list_projects","extra":[1,,2]})", "non è un oggetto JSON valido"},
      {R"({"op":"invoke","cmd":"list_projects","args":{"root":"/r","x":tru}})",
       "non è un oggetto JSON valido"},
      {"{\"op\":\"invoke\",\"cmd\":\"list_projects\",\"x\":\"\xff\"}",
       "non è un oggetto JSON valido"},
  };
  for (const auto& [text, error] : cases) {
    const auto parsed = parse_bridge_message(text);
    EXPECT_FALSE(parsed.value) << text;
    EXPECT_NE(parsed.error.find(error), std::string::npos) << text << " -> " << parsed.error;
  }
}

// What the page's bridge reads back: the value, or the error text whole.
TEST(BridgeAnswer, CarriesTheValueOrTheWholeErrorText) {
  simdjson::dom::parser parser;
  const std::string value = answer_value(R"([{"slug":"a"}])");
  EXPECT_EQ(value, R"({"value":[{"slug":"a"}]})");

  const std::pair<std::string, std::string> errors[] = {
      {"Percorso non ammesso: a", "Percorso non ammesso: a"},
      {std::string("Comando sconosciuto: x\0y", 24), std::string("Comando sconosciuto: x\0y", 24)},
      {"virgolette \" e \\ e\nrighe", "virgolette \" e \\ e\nrighe"},
      {"Citt\xc3\xa0 \xff!", "Citt\xc3\xa0 \xef\xbf\xbd!"},  // invalid UTF-8 becomes U+FFFD
  };
  for (const auto& [message, expected] : errors) {
    const std::string answer = answer_error(message);
    std::string_view error;
    ASSERT_EQ(parser.parse(answer)["error"].get_string().get(error), simdjson::SUCCESS) << answer;
    EXPECT_EQ(error, expected);
  }
}

TEST(ArgsHeader, DecodesAJsonObjectWithinTheLimit) {
  const auto ok =
      parse_args_header("read_pdf", "%7B%22root%22%3A%22%2Fr%22%2C%22file%22%3A%22a%20b.pdf%22%7D");
  ASSERT_TRUE(ok.value) << ok.error;
  EXPECT_EQ(*ok.value, R"({"root":"/r","file":"a b.pdf"})");

  const std::string big = "%7B%22root%22%3A%22" + std::string(kMaxArgsHeader, 'a') + "%22%7D";
  const std::pair<std::string, std::string> refused[] = {
      {big, "read_pdf: argomenti troppo lunghi"},
      {"%7B%22a%22%3A1%7", "read_pdf: argomenti non leggibili"},
      {"%7B%zz%7D", "read_pdf: argomenti non leggibili"},
      {"%5B1%5D", "read_pdf: argomenti non validi"},
      {"%7B%22a%22%3A%00%7D", "read_pdf: argomenti non validi"},
      {"", "read_pdf: argomenti non validi"},
  };
  for (const auto& [header, error] : refused) {
    const auto parsed = parse_args_header("read_pdf", header);
    EXPECT_FALSE(parsed.value) << header.substr(0, 40);
    EXPECT_EQ(parsed.error, error) << header.substr(0, 40);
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

TEST(OpenUrl, TakesAnAddressOfAnAcceptedSchemeAsTheBrowserWillGetIt) {
  EXPECT_FALSE(parse_open_url(R"({"url":"HTTPS://example.org/guida città"})").value);
  const auto encoded = parse_open_url(R"({"url":"HTTPS://example.org/città"})");
  ASSERT_TRUE(encoded.value) << encoded.error;
  EXPECT_EQ(*encoded.value, "https://example.org/citt%C3%A0");

  for (const char* refused :
       {R"({})", R"({"url":5})", R"({"url":"file:///etc/passwd"})",
        R"j({"url":"javascript:alert(1)"})j", R"({"url":"https://io:segreto@example.org/"})",
        R"({"url":"https://example.org/\u0000"})"}) {
    const auto parsed = parse_open_url(refused);
    EXPECT_FALSE(parsed.value) << refused;
    EXPECT_TRUE(parsed.error.starts_with("opener.openUrl: ")) << refused;
  }
}

}  // namespace
