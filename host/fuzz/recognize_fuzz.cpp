// recognize_page as the byte route takes it, from any bytes: the first byte gives the length of
// the argument header, the rest is the request body (the pixels). Whatever comes, every refusal
// has its message, the body is never read past what the description allows, and a recognised
// page answers JSON whose lines and words lie inside the image. Small images go through the
// engine for real; larger ones, once made grey, stop at its door (cancelled), or fuzzing would
// crawl.
#include <simdjson.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app_rules/message.h"
#include "fuzz_check.h"
#include "ocr/commands.h"
#include "ocr/engine.h"
#include "ocr/page_image.h"

namespace {

constexpr std::string_view kPrefix = "recognize_page: ";
constexpr int kRecognisedPixels = 96 * 96;

// The box [x, y, w, h] that starts at `at` in `item`.
bool inside(simdjson::dom::array item, std::size_t at, std::int64_t width, std::int64_t height) {
  const std::int64_t x = item.at(at), y = item.at(at + 1), w = item.at(at + 2), h = item.at(at + 3);
  return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= width && y + h <= height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t header_size = std::min<std::size_t>(data[0], size - 1);
  const std::string_view header(reinterpret_cast<const char*>(data + 1), header_size);
  std::vector<std::uint8_t> body(data + 1 + header_size, data + size);

  const auto args = tramelot::app::parse_args_header("recognize_page", header);
  if (!args.value) {
    FUZZ_CHECK(args.error.starts_with(kPrefix));
    return 0;
  }
  const auto request = tramelot::ocr::check_page_request(*args.value);
  if (!request.ok()) {
    FUZZ_CHECK(request.error().starts_with(kPrefix));
    return 0;
  }
  const auto& r = request.value();
  FUZZ_CHECK(r.width >= 1 && r.height >= 1 && r.width <= tramelot::ocr::kMaxSide &&
             r.height <= tramelot::ocr::kMaxSide);
  // The byte route stops reading here.
  if (body.size() > tramelot::ocr::most_pixel_bytes(r)) return 0;
  const bool fits = tramelot::ocr::check_pixel_bytes(r, body.size()).ok();
  FUZZ_CHECK(fits == (body.size() >= tramelot::ocr::least_pixel_bytes(r)));

  tramelot::ocr::Ticket ticket;
  ticket.cancelled = r.width * r.height > kRecognisedPixels;
  const auto outcome = tramelot::ocr::recognize_page(r, std::move(body), ticket);
  if (!outcome.ok) {
    FUZZ_CHECK(!outcome.error.empty());
    if (!fits) FUZZ_CHECK(outcome.error.starts_with(kPrefix));
    if (fits && ticket.cancelled) FUZZ_CHECK(outcome.error == tramelot::ocr::kCancelled);
    return 0;
  }
  FUZZ_CHECK(fits && !ticket.cancelled);
  simdjson::dom::parser parser;
  simdjson::dom::element answer;
  FUZZ_CHECK(parser.parse(outcome.json).get(answer) == simdjson::SUCCESS);
  FUZZ_CHECK(std::int64_t(answer["width"]) == r.width);
  FUZZ_CHECK(std::int64_t(answer["height"]) == r.height);
  simdjson::dom::array lines = answer["lines"];
  for (simdjson::dom::element line : lines) {
    FUZZ_CHECK(inside(line.get_array(), 0, r.width, r.height));
  }
  for (simdjson::dom::element word : answer["words"].get_array()) {
    simdjson::dom::array w = word.get_array();
    FUZZ_CHECK(!std::string_view(w.at(0)).empty());
    FUZZ_CHECK(inside(w, 1, r.width, r.height));
    const std::int64_t confidence = w.at(5), line = w.at(6);
    FUZZ_CHECK(confidence >= 0 && confidence <= 100);
    FUZZ_CHECK(line >= 0 && std::size_t(line) < lines.size());
  }
  return 0;
}
