/*
 * Drives the command dispatcher through `invoke`, which takes a command name, its arguments as
 * JSON text and an optional binary body, and returns an `Outcome` holding `ok`, an error text, a
 * JSON result or raw bytes. The first test checks that each malformed request is refused with one
 * exact message before anything touches the disk. The second follows one project through create,
 * write, read, list, rename and delete. The last two check that PDF bytes and project text can
 * arrive either inside the arguments or as a separate body, but never both at once.
 */
#include "projects/dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "json/writer.h"
#include "temp_root.h"

namespace fs = std::filesystem;

namespace tramelot::projects {
namespace {

// Fixture over `TempRoot`. Its helper wraps the inherited `root` path into an argument object, so
// each test only writes the members after it.
class Dispatch : public TempRoot {
 protected:
  // `{"root":"<root>", ...rest}` with the root properly escaped.
  std::string args(const std::string& rest = "") const {
    // `json::quote` escapes the path, so a root holding quotes or backslashes still gives valid
    // JSON. For example, `rest` `"slug":"P"` gives `{"root":<quoted root>,"slug":"P"}`, and an
    // empty `rest` gives just the root member with no trailing comma.
    return "{\"root\":" + json::quote(root) + (rest.empty() ? "" : "," + rest) + "}";
  }
};

TEST_F(Dispatch, ChecksArgumentsBeforeAnyCommandRuns) {
  // One refused request: the command name, its raw argument text and the exact error it must
  // produce.
  struct Case {
    const char* command;
    std::string args;
    std::string error;
  };
  // The root member written once, so rows can splice it right after an opening brace.
  const std::string r = "\"root\":" + json::quote(root);
  // A one-character string holding NUL. The path checks echo the offending path back, NUL
  // included, so the expected messages must hold it too.
  const std::string nul(1, '\0');
  // Rows are grouped by what fails: unknown name, shape of root, text that is not one JSON object,
  // order of arguments, validity of the whole text, repeated keys, then paths. A relative root
  // with no slug reports the missing slug, which shows that arguments are checked before paths.
  const Case cases[] = {
      {"list_project", "{}", "Comando sconosciuto: list_project"},
      {"list_projects", "{}", "list_projects: argomento root mancante"},
      {"list_projects", "{\"root\":3}", "list_projects: l'argomento root deve essere un testo"},
      {"list_projects", "{\"root\":null}", "list_projects: l'argomento root deve essere un testo"},
      {"list_projects", "[]", "list_projects: argomenti non validi"},
      {"list_projects", "{\"root\":", "list_projects: argomenti non validi"},
      {"list_projects", "", "list_projects: argomenti non validi"},
      // Arguments are checked in order: root before name, slug before json.
      {"create_project", "{\"name\":1}", "create_project: argomento root mancante"},
      {"create_project", "{" + r + "}", "create_project: argomento name mancante"},
      {"write_project", "{" + r + ",\"json\":\"{}\"}", "write_project: argomento slug mancante"},
      {"write_project", "{" + r + ",\"slug\":\"P\",\"json\":{}}",
       "write_project: l'argomento json deve essere un testo"},
      {"read_pdf", "{" + r + ",\"slug\":\"P\"}", "read_pdf: argomento file mancante"},
      {"rename_project", "{" + r + ",\"slug\":\"P\",\"name\":[]}",
       "rename_project: l'argomento name deve essere un testo"},
      {"write_pdf", "{" + r + ",\"slug\":\"P\",\"name\":\"D\"}",
       "write_pdf: argomento bytes mancante"},
      // The whole text is checked, members the command never reads included.
      {"list_projects", "{" + r + ",\"extra\":tru}", "list_projects: argomenti non validi"},
      {"read_project", "{" + r + ",\"slug\":\"P\",\"x\":\"\\ud800\"}",
       "read_project: argomenti non validi"},
      {"list_projects", "{" + r + ",\"x\":\"a\x01\"}", "list_projects: argomenti non validi"},
      {"list_projects", "{" + r + ",\"x\":\"\xff\"}", "list_projects: argomenti non validi"},
      {"list_projects", "{" + r + "} {}", "list_projects: argomenti non validi"},
      {"read_project", "{" + r + ",\"slug\":\"P\",\"slug\":\"Q\"}",
       "read_project: argomento slug ripetuto"},
      // Paths after the arguments: NUL anywhere, a projects folder that is not absolute.
      {"list_projects", "{\"root\":\"/tmp\\u0000/x\"}", "Percorso non ammesso: /tmp" + nul + "/x"},
      {"create_project", "{\"root\":\"rel\",\"name\":\"A\"}", "Percorso non ammesso: rel"},
      {"create_project", "{\"root\":\"\",\"name\":\"A\"}", "Percorso non ammesso: "},
      {"read_project", "{\"root\":\"rel\"}", "read_project: argomento slug mancante"},
      {"read_pdf", "{" + r + ",\"slug\":\"P\",\"file\":\"a\\u0000\"}",
       "Percorso non ammesso: a" + nul},
      {"write_project", "{" + r + ",\"slug\":\"\\u0000\",\"json\":\"{}\"}",
       "Percorso non ammesso: " + nul},
  };
  // Each value has the wrong shape for `bytes`: out of the range 0 to 255, a non-integer spelling
  // such as `1.0` or `1e0`, a string, null, a nested list, an object or a bare number. All of them
  // share one message.
  const char* bad_bytes[] = {"[256]",  "[-1]",  "[1.0]",    "[1e0]", "[\"1\"]",
                             "[null]", "[[1]]", "\"AAEC\"", "{}",    "12"};
  // Copies the fixed table into a vector so the generated `write_pdf` rows can be appended to it.
  auto all = std::vector<Case>(std::begin(cases), std::end(cases));
  for (const char* bytes : bad_bytes) {
    all.push_back({"write_pdf", "{" + r + ",\"slug\":\"P\",\"name\":\"D\",\"bytes\":" + bytes + "}",
                   "write_pdf: l'argomento bytes deve essere una lista di interi da 0 a 255"});
  }
  // Every row must fail with exactly its message. The argument text is streamed on failure so the
  // failing row can be told apart.
  for (const auto& c : all) {
    const Outcome outcome = invoke(c.command, c.args);
    EXPECT_FALSE(outcome.ok) << c.args;
    EXPECT_EQ(outcome.error, c.error) << c.args;
  }
  // None of them reached the disk.
  EXPECT_FALSE(fs::exists(root));
  // `rel` and `A` are relative to the working directory: a relative root or a project created
  // under it would have landed there.
  EXPECT_FALSE(fs::exists("rel"));
  EXPECT_FALSE(fs::exists("A"));
}

// Successful results are JSON text: a string result comes back quoted, and commands with nothing
// to return give `null`.
TEST_F(Dispatch, ResultsAreJsonText) {
  // The quotes in the name turn into hyphens in the slug, so `Biologia "A"` comes back as
  // `Biologia -A-`. The later calls use that slug.
  const Outcome created = invoke("create_project", args(R"("name":"Biologia \"A\"")"));
  ASSERT_TRUE(created.ok) << created.error;
  EXPECT_EQ(created.json, R"("Biologia -A-")");

  // Ends in a newline and holds a non-ASCII character, so reading it back shows whether the file
  // is kept byte for byte.
  const std::string text =
      "{\"format\":\"tramelot\",\"project\":{\"id\":\"i\",\"name\":\"Bio ✓\","
      "\"updatedAt\":42},\"documents\":[1],\"nodes\":[]}\n";
  const Outcome written =
      invoke("write_project", args(R"("slug":"Biologia -A-","json":)" + json::quote(text)));
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ(written.json, "null");

  // The read result equals `json::quote(text)`: the stored file is the exact text written, not a
  // reformatted copy.
  EXPECT_EQ(invoke("read_project", args(R"("slug":"Biologia -A-")")).json, json::quote(text));
  // The summary is taken from the file: `docCount` 1 from the one-element `documents` and
  // `nodeCount` 0 from the empty `nodes`.
  EXPECT_EQ(
      invoke("list_projects", args()).json,
      R"([{"slug":"Biologia -A-","id":"i","name":"Bio ✓","updatedAt":42,"docCount":1,"nodeCount":0}])");
  // Rename returns the new slug, and the delete below has to use that slug.
  EXPECT_EQ(invoke("rename_project", args(R"("slug":"Biologia -A-","name":"Chimica")")).json,
            R"("Chimica")");
  EXPECT_EQ(invoke("delete_project", args(R"("slug":"Chimica")")).json, "null");
  // A slug of `..` is refused instead of reaching the folder above the project.
  EXPECT_FALSE(invoke("read_project", args(R"("slug":"..")")).ok);
}

TEST_F(Dispatch, PdfBytesCrossAsAListOrAsABody) {
  // A bytes list may hold 0 and 255. The extension `.PDF` comes back lowercased as `Dispensa.pdf`.
  const Outcome from_list =
      invoke("write_pdf", args(R"("slug":"P","name":"Dispensa.PDF","bytes":[37,80,0,255])"));
  ASSERT_TRUE(from_list.ok) << from_list.error;
  EXPECT_EQ(from_list.json, R"("Dispensa.pdf")");

  const std::vector<std::uint8_t> body = {1, 2, 3};
  const Outcome from_body = invoke("write_pdf", args(R"("slug":"P","name":"Dispensa")"),
                                   std::span<const std::uint8_t>(body));
  // `Dispensa` gets `.pdf` added, and since `Dispensa.pdf` is already taken it becomes `Dispensa
  // (2).pdf`.
  EXPECT_EQ(from_body.json, R"("Dispensa (2).pdf")");
  // A bytes member together with a body is refused.
  EXPECT_FALSE(invoke("write_pdf", args(R"("slug":"P","name":"D","bytes":[1])"),
                      std::span<const std::uint8_t>(body))
                   .ok);

  // `read_pdf` answers with binary bytes rather than JSON, exactly as written.
  const Outcome read = invoke("read_pdf", args(R"("slug":"P","file":"Dispensa.pdf")"));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.binary);
  EXPECT_EQ(read.bytes, (std::vector<std::uint8_t>{37, 80, 0, 255}));
  EXPECT_EQ(invoke("read_pdf", args(R"("slug":"P","file":"Dispensa (2).pdf")")).bytes, body);
}

TEST_F(Dispatch, ProjectTextCrossesAsABodyAsItWould) {
  // Turns text into the byte vector that is sent as a body.
  const auto bytes = [](std::string_view s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
  };
  // Sends `write_project` with the given arguments and the text as its body, leaving out any
  // `json` member.
  const auto with_body = [&](const std::string& rest, std::string_view text) {
    const auto body = bytes(text);
    return invoke("write_project", args(rest), std::span<const std::uint8_t>(body));
  };
  // The same text through either route gives the same file; NUL and every UTF-8 length pass.
  const std::string text =
      "{\n  \"name\": \"Però ✓ 🧬\",\n  \"x\": \"\\u0000\"\n}" + std::string(1, '\0') + "\x7f";
  // The text has a raw NUL and a DEL after its closing brace and is still stored verbatim. A body
  // is kept as given rather than parsed as JSON; only its UTF-8 is checked.
  const Outcome written = with_body(R"("slug":"P")", text);
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ(written.json, "null");
  EXPECT_EQ(read_file("P/project.json"), text);
  // The same text passed quoted through the `json` argument gives an identical file under Q.
  ASSERT_TRUE(invoke("write_project", args(R"("slug":"Q","json":)" + json::quote(text))).ok);
  EXPECT_EQ(read_file("Q/project.json"), text);

  struct Case {
    std::string rest;
    std::string body;
    std::string error;
  };
  // Every malformed UTF-8 body produces this same message.
  const std::string not_utf8 = "write_project: l'argomento json non è un testo UTF-8 valido";
  // A missing slug, `json` given both as an argument and as a body, a NUL slug, a `..` slug, then
  // bodies that are not valid UTF-8.
  const Case refused[] = {
      {R"("json":"{}")", "{}", "write_project: argomento slug mancante"},
      {R"("slug":"P","json":"{}")", "{}", "write_project: l'argomento json va dato una volta sola"},
      {R"("slug":"\u0000")", "{}", "Percorso non ammesso: " + std::string(1, '\0')},
      {R"("slug":"..")", "{}", "Nome di file o cartella non ammesso: .."},
      {R"("slug":"P")", "{\"a\":\"\xff\"}", not_utf8},
      {R"("slug":"P")", "caff\xc3", not_utf8},          // cut in the middle of a character
      {R"("slug":"P")", "\xed\xa0\x80", not_utf8},      // a lone surrogate
      {R"("slug":"P")", "\xc0\xaf", not_utf8},          // an overlong form
      {R"("slug":"P")", "\xf4\x90\x80\x80", not_utf8},  // past U+10FFFF
  };
  for (const auto& c : refused) {
    const Outcome outcome = with_body(c.rest, c.body);
    EXPECT_FALSE(outcome.ok) << c.rest;
    EXPECT_EQ(outcome.error, c.error) << c.rest;
  }
  // P still holds the text from the first write, so none of the refused writes replaced or
  // truncated it.
  EXPECT_EQ(read_file("P/project.json"), text) << "a refused write leaves the file alone";
}

}  // namespace
}  // namespace tramelot::projects
