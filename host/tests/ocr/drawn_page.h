// Pages of known text drawn when the test runs, so that no image is kept in the repository.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tramelot::ocr::testing {

struct DrawnPage {
  std::vector<std::uint8_t> grey;  // width × height bytes, black text on white
  int width = 0;
  int height = 0;
  std::string text;  // the lines, joined by '\n'
};

// Draws `lines` one under the other in a serif face of `points` at `dpi`, from a margin of half
// an inch, on a white page of `width` × `height` pixels.
DrawnPage draw_lines(const std::vector<std::string>& lines, int width, int height, int dpi,
                     double points);

// Draws `text` wrapped at the margins of half an inch, as a page of a handout; `text` of the
// result holds the lines as they were broken.
DrawnPage draw_paragraphs(const std::string& text, int width, int height, int dpi, double points);

// The same pixels as RGBA (opaque), each row followed by `padding` bytes of garbage.
std::vector<std::uint8_t> as_rgba(const DrawnPage& page, int padding);

// The recognised text of a page as lines of words: words of one line joined by a space, lines
// by '\n'.
std::string text_of(const std::vector<std::string>& words, const std::vector<int>& line_of_word);

// Edit distance between two UTF-8 texts over their code points, divided by the length of
// `expected` in code points.
double character_error_rate(const std::string& expected, const std::string& got);

}  // namespace tramelot::ocr::testing
