// Recognition of drawn pages of known Italian text, and the refusal of page images that do not
// hold what they claim.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "drawn_page.h"
#include "json/reader.h"
#include "ocr/commands.h"
#include "ocr/engine.h"
#include "ocr/languages.h"
#include "ocr/page_image.h"

namespace tramelot::ocr {
namespace {

namespace fs = std::filesystem;
using testing::DrawnPage;

// Accents, typographic apostrophes and a word broken over two lines with a hyphen.
const std::vector<std::string> kLines = {
    "L’università è un luogo d’incontro: perché studiare così?",
    "Già nell’Ottocento la città ospitava più di mille stu-",
    "denti, e l’ateneo offriva corsi di filosofia e diritto.",
    "Oggi l’offerta è più ampia, ma è cresciuta anche la",
    "difficoltà di scegliere quale facoltà seguire.",
};

// The page is drawn on the first call and shared afterwards: five unwrapped lines at 11 points,
// 300 dpi, on a 1900 × 700 page.
const DrawnPage& italian_page() {
  static const DrawnPage page = testing::draw_lines(kLines, 1900, 700, 300, 11);
  return page;
}

// Builds the description read by check_page_request, with a fixed id p1 and dpi 300. Example:
// request_json(2, 2, 12, "rgba") gives
// {"id":"p1","width":2,"height":2,"stride":12,"format":"rgba","dpi":300}.
std::string request_json(int width, int height, std::size_t stride, const char* format) {
  return "{\"id\":\"p1\",\"width\":" + std::to_string(width) +
         ",\"height\":" + std::to_string(height) + ",\"stride\":" + std::to_string(stride) +
         ",\"format\":\"" + format + "\",\"dpi\":300}";
}

// The parts of an answer that the tests compare. text is rebuilt from the words rather than read
// from the JSON.
struct Recognised {
  std::string text;
  std::vector<Box> boxes;
  std::vector<Line> lines;
  std::vector<Word> words;
};

// The answer of recognize_page, read back from its JSON.
Recognised read_answer(const std::string& json_text) {
  Recognised out;
  simdjson::dom::parser parser;
  // Each entry in lines is read as [x, y, w, h, block], and each entry in words as [text, x, y, w,
  // h, confidence, line, block].
  simdjson::dom::element root = json::parse_unpadded(parser, json_text).value();
  for (simdjson::dom::element item : root["lines"].get_array()) {
    simdjson::dom::array a = item.get_array();
    // Each number is taken as int64_t and then narrowed to int.
    out.lines.push_back({{int(int64_t(a.at(0))), int(int64_t(a.at(1))), int(int64_t(a.at(2))),
                          int(int64_t(a.at(3)))},
                         int(int64_t(a.at(4)))});
  }
  std::vector<std::string> texts;
  std::vector<int> line_of;
  for (simdjson::dom::element item : root["words"].get_array()) {
    simdjson::dom::array a = item.get_array();
    Word w;
    w.text = std::string(std::string_view(a.at(0)));
    w.box = {int(int64_t(a.at(1))), int(int64_t(a.at(2))), int(int64_t(a.at(3))),
             int(int64_t(a.at(4)))};
    w.confidence = int(int64_t(a.at(5)));
    w.line = int(int64_t(a.at(6)));
    w.block = int(int64_t(a.at(7)));
    texts.push_back(w.text);
    line_of.push_back(w.line);
    out.words.push_back(w);
  }
  // Words are joined the same way as DrawnPage::text (spaces within a line, newlines between
  // lines), so the two can be scored against each other.
  out.text = testing::text_of(texts, line_of);
  return out;
}

TEST(Recognize, KnownItalianTextComesBackWithItsBoxesInsideThePage) {
  const DrawnPage& page = italian_page();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> pixels;
    std::size_t stride;
    const char* format;
  };
  // The same pixels are sent packed as grey and as RGBA rows carrying 12 extra bytes, so that
  // stride is 1900 × 4 + 12 = 7612.
  const std::vector<Case> cases = {
      {"grey", page.grey, static_cast<std::size_t>(page.width), "grey"},
      {"rgba with padded rows", testing::as_rgba(page, 12),
       static_cast<std::size_t>(page.width) * 4 + 12, "rgba"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = check_page_request(request_json(page.width, page.height, c.stride, c.format));
    ASSERT_TRUE(request.ok()) << request.error();
    Ticket ticket;
    auto outcome = recognize_page(request.value(), c.pixels, ticket);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    const Recognised got = read_answer(outcome.json);

    // At most 3% of the expected code points may be edited away.
    const double cer = testing::character_error_rate(page.text, got.text);
    EXPECT_LE(cer, 0.03) << "recognised:\n" << got.text;
    // One recognised line is expected for each of the five drawn lines.
    ASSERT_EQ(got.lines.size(), kLines.size());
    int previous_line = 0;
    for (const auto& w : got.words) {
      EXPECT_GE(w.box.x, 0);
      EXPECT_GE(w.box.y, 0);
      EXPECT_GT(w.box.w, 0);
      EXPECT_GT(w.box.h, 0);
      EXPECT_LE(w.box.x + w.box.w, page.width);
      EXPECT_LE(w.box.y + w.box.h, page.height);
      EXPECT_GE(w.confidence, 0);
      EXPECT_LE(w.confidence, 100);
      // Words must come in non-decreasing line order and name an existing line. Each word's block
      // must equal its line's block.
      ASSERT_GE(w.line, previous_line);
      ASSERT_LT(w.line, static_cast<int>(got.lines.size()));
      previous_line = w.line;
      EXPECT_EQ(w.block, got.lines[w.line].block);
      // A word lies within its line.
      const Box& l = got.lines[w.line].box;
      // Only horizontal containment within the line is checked.
      EXPECT_GE(w.box.x, l.x);
      EXPECT_LE(w.box.x + w.box.w, l.x + l.w);
    }
  }
}

TEST(Recognize, ABlankPageGivesNoWordsAndNoError) {
  // A 400 × 300 grey page, all white.
  std::vector<std::uint8_t> white(400 * 300, 255);
  auto request = check_page_request(request_json(400, 300, 400, "grey"));
  ASSERT_TRUE(request.ok());
  Ticket ticket;
  auto outcome = recognize_page(request.value(), white, ticket);
  ASSERT_TRUE(outcome.ok) << outcome.error;
  // The answer must be exactly the page size with empty lines and words arrays.
  EXPECT_EQ(outcome.json, "{\"width\":400,\"height\":300,\"lines\":[],\"words\":[]}");
}

TEST(Recognize, ACancelledRecognitionStopsWithItsOwnText) {
  const DrawnPage& page = italian_page();
  auto request = check_page_request(request_json(page.width, page.height, page.width, "grey"));
  ASSERT_TRUE(request.ok());

  Ticket before;
  // A ticket already cancelled before the call must be refused with kCancelled.
  before.cancelled = true;
  auto outcome = recognize_page(request.value(), page.grey, before);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, kCancelled);

  // Cancelled while the engine works on a full page of text.
  std::vector<std::string> many;
  // 200 lines at 8 points on a 2480 × 3508 page, A4 at 300 dpi. The test relies on recognising
  // this page lasting past the 300 ms sleep.
  for (int i = 0; i < 40; ++i) many.insert(many.end(), kLines.begin(), kLines.end());
  const DrawnPage full = testing::draw_lines(many, 2480, 3508, 300, 8);
  auto big = check_page_request(request_json(full.width, full.height, full.width, "grey"));
  ASSERT_TRUE(big.ok());
  Ticket during;
  // The lambda captures by reference, so big, full and during must outlive the task; get() below
  // waits for it to finish.
  auto running = std::async(std::launch::async,
                            [&] { return recognize_page(big.value(), full.grey, during); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Cancelling mid-recognition must end with the same kCancelled error as cancelling beforehand.
  during.cancelled = true;
  outcome = running.get();
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, kCancelled);
}

// Without the Italian trained data, recognition and its status both say so in the page's words.
TEST(Recognize, MissingItalianDataIsSaidAsSuch) {
  // A folder unique to this process holds only a link to the English trained data. Pointing
  // TESSDATA_PREFIX at it leaves the Italian data missing.
  const fs::path folder =
      fs::temp_directory_path() / ("tramelot-tessdata-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::create_symlink(fs::path(tessdata_folder()) / "eng.traineddata", folder / "eng.traineddata");
  // The old value is copied before setenv, since the string from getenv may not stay valid once
  // the environment changes.
  const char* old = std::getenv("TESSDATA_PREFIX");
  const std::string saved = old ? old : "";
  ::setenv("TESSDATA_PREFIX", folder.c_str(), 1);

  const std::string message =
      "Riconoscimento non disponibile: manca il pacchetto della lingua italiana";
  const DrawnPage& page = italian_page();
  auto request = check_page_request(request_json(page.width, page.height, page.width, "grey"));
  ASSERT_TRUE(request.ok());
  Ticket ticket;
  auto outcome = recognize_page(request.value(), page.grey, ticket);
  // The status with no langs is reported for ita+eng, as the expected JSON below shows. With langs
  // set to eng it is available, because that file is present.
  auto status = recognition_status("{}");
  auto english = recognition_status("{\"langs\":\"eng\"}");

  // Restoring the environment and removing the folder before the checks below means none of them
  // can return early and leave either behind.
  if (old) {
    ::setenv("TESSDATA_PREFIX", saved.c_str(), 1);
  } else {
    ::unsetenv("TESSDATA_PREFIX");
  }
  fs::remove_all(folder);

  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, message);
  ASSERT_TRUE(status.ok);
  EXPECT_EQ(status.json,
            "{\"available\":false,\"langs\":\"ita+eng\",\"message\":\"" + message + "\"}");
  ASSERT_TRUE(english.ok);
  EXPECT_EQ(english.json, "{\"available\":true,\"langs\":\"eng\",\"message\":null}");
}

// Sides must be 1 to 4096. stride must hold at least one row (width bytes for grey, 4 × width for
// rgba). A stride of 32768 over 4096 rows is refused as too large even though both sides are in
// range. The case with a null message must be accepted here.
TEST(PageImage, DescriptionsThatCannotBeAPageAreRefused) {
  const struct {
    const char* name;
    std::string args;
    const char* message;
  } cases[] = {
      {"not an object", "[1]", "recognize_page: argomenti non validi"},
      {"no stride", R"({"id":"a","width":10,"height":10,"format":"grey"})",
       "recognize_page: argomento stride mancante"},
      {"zero width", request_json(0, 10, 10, "grey"),
       "recognize_page: dimensioni dell'immagine non ammesse: 0 × 10 (da 1 a 4096 pixel per lato)"},
      {"zero height", request_json(10, 0, 10, "grey"),
       "recognize_page: dimensioni dell'immagine non ammesse: 10 × 0 (da 1 a 4096 pixel per lato)"},
      {"huge", request_json(100000, 100000, 100000, "grey"),
       "recognize_page: dimensioni dell'immagine non ammesse: 100000 × 100000 (da 1 a 4096 pixel "
       "per lato)"},
      {"negative", request_json(-5, 10, 10, "grey"),
       "recognize_page: dimensioni dell'immagine non ammesse: -5 × 10 (da 1 a 4096 pixel per "
       "lato)"},
      {"stride under a grey row", request_json(100, 10, 99, "grey"),
       "recognize_page: stride minore di una riga dell'immagine (100 byte)"},
      {"stride under an rgba row", request_json(100, 10, 399, "rgba"),
       "recognize_page: stride minore di una riga dell'immagine (400 byte)"},
      {"stride beyond any page", request_json(4096, 4096, 4096 * 8, "rgba"),
       "recognize_page: immagine troppo grande"},
      {"a fraction for a size",
       R"({"id":"a","width":10.0,"height":10,"stride":10,"format":"grey"})",
       "recognize_page: width, height e stride devono essere numeri interi"},
      {"another format", request_json(10, 10, 30, "rgb"),
       "recognize_page: l'argomento format deve essere \"grey\" o \"rgba\""},
      {"empty id", R"({"id":"","width":10,"height":10,"stride":10,"format":"grey"})",
       "recognize_page: l'argomento id deve essere un testo di 1-128 caratteri"},
      {"a path for a language",
       R"({"id":"a","width":10,"height":10,"stride":10,"format":"grey","langs":"../x"})", nullptr},
      {"dpi out of range",
       R"({"id":"a","width":10,"height":10,"stride":10,"format":"grey","dpi":5})",
       "recognize_page: l'argomento dpi deve essere un intero da 30 a 2400"},
  };
  // Cases with a message must be refused with exactly that text. The one case without a message
  // must pass the description check and fail later, on its langs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = check_page_request(c.args);
    if (c.message) {
      ASSERT_FALSE(request.ok());
      EXPECT_EQ(request.error(), c.message);
    } else {
      // Accepted as a description; the language list is refused when the page is recognised.
      ASSERT_TRUE(request.ok());
      Ticket ticket;
      // 100 bytes fit the 10 × 10 grey description with stride 10, so the language list is all
      // that is left to refuse.
      auto outcome = recognize_page(request.value(), std::vector<std::uint8_t>(100, 255), ticket);
      EXPECT_FALSE(outcome.ok);
      EXPECT_EQ(outcome.error, "Elenco di lingue non valido: ../x");
    }
  }
}

TEST(PageImage, PixelsMustHoldWhatTheDescriptionClaims) {
  // 100 × 10 grey with rows of 104 bytes. The last row needs only its 100 pixel bytes, so the
  // smallest buffer accepted is 9 × 104 + 100 = 1036 and the largest is 10 × 104 = 1040.
  auto request = check_page_request(request_json(100, 10, 104, "grey"));
  ASSERT_TRUE(request.ok());
  const struct {
    std::size_t size;
    bool ok;
  } cases[] = {{0, false}, {1035, false}, {1036, true}, {1040, true}, {1041, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(check_pixel_bytes(request.value(), c.size).ok(), c.ok);
    Ticket ticket;
    ticket.cancelled = true;  // a buffer that passes stops at the engine's door
    auto outcome = recognize_page(request.value(), std::vector<std::uint8_t>(c.size, 255), ticket);
    EXPECT_FALSE(outcome.ok);
    // Refused sizes fail with the size message, which names 1040 even though 1036 is accepted.
    // Accepted sizes fail only because the ticket was cancelled.
    if (!c.ok) {
      EXPECT_EQ(outcome.error, "recognize_page: i pixel sono " + std::to_string(c.size) +
                                   " byte, l'immagine ne richiede 1040");
    }
  }
}

TEST(PageImage, RgbaIsLaidOverWhiteAndRowPaddingDropped) {
  // Two pixels a row, two rows, four bytes of padding after each row.
  std::vector<std::uint8_t> pixels = {
      0,   0,   0,   255, 0, 0, 0, 0,   9, 9, 9, 9,  // opaque black, transparent black
      255, 255, 255, 255, 0, 0, 0, 128, 9, 9, 9, 9,  // white, half-transparent black
  };
  auto request = check_page_request(request_json(2, 2, 12, "rgba"));
  ASSERT_TRUE(request.ok());
  // make_grey works in place: it drops the padding, leaves width × height bytes and lays each
  // pixel over white. Half-transparent black at alpha 128 gives 255 × (255 − 128) / 255 = 127, and
  // fully transparent black gives 255.
  make_grey(request.value(), pixels);
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0, 255, 255, 127}));
}

TEST(Languages, OnlyShortCodesJoinedByPlusAreALanguageList) {
  // Codes are joined by + and may contain an underscore. Refused are an empty list, empty parts, a
  // repeated code, a space, path characters and the nine-code list.
  EXPECT_EQ(parse_languages("ita+eng").value(), (std::vector<std::string>{"ita", "eng"}));
  EXPECT_EQ(parse_languages("chi_sim").value(), (std::vector<std::string>{"chi_sim"}));
  for (const char* bad :
       {"", "+", "ita+", "ita+ita", "it a", "../eng", "ita/eng", "a+b+c+d+e+f+g+h+i"}) {
    EXPECT_FALSE(parse_languages(bad).ok()) << bad;
  }
}

TEST(Recognitions, IdsAreCancelledOnceAndTheQueueIsBounded) {
  // Recognitions(2) holds two ids at a time. A second enter with an id in use is refused, and so
  // is a third id while both slots are taken.
  Recognitions all(2);
  auto a = all.enter("a");
  ASSERT_TRUE(a.ok());
  EXPECT_FALSE(all.enter("a").ok()) << "an id in use";
  auto b = all.enter("b");
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(all.enter("c").error(), "recognize_page: troppe pagine in attesa di riconoscimento");

  // cancel reaches only the ticket of that id. leave then frees both slots for the entries below.
  EXPECT_TRUE(all.cancel("a"));
  EXPECT_TRUE(a.value()->cancelled);
  EXPECT_FALSE(b.value()->cancelled);
  all.leave(*a.value());
  all.leave(*b.value());

  // A cancel that overtakes its request: the request is refused when it comes, once.
  EXPECT_FALSE(all.cancel("late"));
  EXPECT_EQ(all.enter("late").error(), kCancelled);
  EXPECT_TRUE(all.enter("late").ok());

  auto c = all.enter("c");
  // cancel_all marks the ticket of every id still entered.
  all.cancel_all();
  EXPECT_TRUE(c.value()->cancelled);
}

}  // namespace
}  // namespace tramelot::ocr
