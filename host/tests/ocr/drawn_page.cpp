/*
 * Renders known text into greyscale pages with Cairo and Pango for OCR tests, and scores
 * recognised text against it. draw lays the text out and keeps as the page's text the lines that
 * fit above the bottom margin. It clips drawing to those same lines and inverts the A8 ink
 * coverage into black-on-white bytes. draw_lines and draw_paragraphs choose between no wrapping
 * and wrapping at the margins. as_rgba, text_of and character_error_rate turn a page or a
 * recognition into the shapes the tests compare.
 */
#include "drawn_page.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace tramelot::ocr::testing {

namespace {

// Decodes UTF-8 by the lead byte: below 0x80 one byte, below 0xE0 two, below 0xF0 three, else
// four. Each following byte adds its low six bits. Example: é is C3 A9, so n = 2 and cp = 0xC3 &
// 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
std::u32string code_points(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + k < text.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Lays out `text` (wrapped at `wrap` pixels when positive) and draws it on a white page.
DrawnPage draw(const std::string& text, int width, int height, int dpi, double points, int wrap) {
  DrawnPage page;
  page.width = width;
  page.height = height;

  // A8: each byte is the ink's coverage; the page is its inverse.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // Pango sizes are in points, so with the context at dpi a point becomes dpi/72 pixels (11 points
  // at 300 dpi is about 46 pixels). layout_context_changed makes the layout take up the new
  // resolution.
  pango_cairo_context_set_resolution(pango_layout_get_context(layout), dpi);
  pango_layout_context_changed(layout);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Serif");
  // Pango font sizes are in PANGO_SCALE units, so the point size is scaled before truncation to
  // int.
  pango_font_description_set_size(font, static_cast<int>(points * PANGO_SCALE));
  pango_layout_set_font_description(layout, font);
  if (wrap > 0) {
    pango_layout_set_width(layout, wrap * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  }
  pango_layout_set_text(layout, text.c_str(), -1);

  // The text as drawn: the lines that fit above the bottom margin, without the blanks they were
  // broken at. The lines after them are clipped away.
  const double margin = dpi / 2.0;
  double bottom = margin;
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    const double line_bottom = margin + double(logical.y + logical.height) / PANGO_SCALE;
    // Stops at the first line whose bottom passes the bottom margin, so bottom stays at the last
    // line kept.
    if (line_bottom > height - margin) break;
    bottom = line_bottom;
    // start_index and length are byte offsets into the UTF-8 text, so substr cuts whole lines. The
    // trailing spaces and newlines are trimmed so that page.text matches what is visible.
    std::string piece = text.substr(line->start_index, line->length);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\n')) piece.pop_back();
    if (!page.text.empty()) page.text += '\n';
    page.text += piece;
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);

  // Clipping everything below bottom hides the lines that were not kept, so the pixels and
  // page.text agree.
  cairo_rectangle(cr, 0, 0, width, bottom);
  cairo_clip(cr);
  cairo_move_to(cr, margin, margin);
  pango_cairo_show_layout(cr, layout);
  // The surface is flushed before its pixel memory is read directly.
  cairo_surface_flush(surface);

  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Cairo rows can be longer than width, so they are read through stride and written packed. 255
  // minus coverage turns full ink into 0 (black) and no ink into 255 (white).
  page.grey.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      page.grey[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>(255 - data[static_cast<std::size_t>(y) * stride + x]);
    }
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return page;
}

}  // namespace

DrawnPage draw_lines(const std::vector<std::string>& lines, int width, int height, int dpi,
                     double points) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  return draw(text, width, height, dpi, points, 0);
}

DrawnPage draw_paragraphs(const std::string& text, int width, int height, int dpi, double points) {
  // Wraps at width minus one inch, which leaves half an inch on each side.
  return draw(text, width, height, dpi, points, width - dpi);
}

// Each row is width × 4 bytes followed by padding bytes left at 0xA5. A reader that ignores stride
// would therefore pick up that filler.
std::vector<std::uint8_t> as_rgba(const DrawnPage& page, int padding) {
  const std::size_t stride = static_cast<std::size_t>(page.width) * 4 + padding;
  std::vector<std::uint8_t> out(stride * page.height, 0xA5);
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      std::uint8_t* p = out.data() + y * stride + 4 * static_cast<std::size_t>(x);
      p[0] = p[1] = p[2] = page.grey[static_cast<std::size_t>(y) * page.width + x];
      p[3] = 255;
    }
  }
  return out;
}

std::string text_of(const std::vector<std::string>& words, const std::vector<int>& line_of_word) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // A word whose line index equals the previous word's is joined by a space, otherwise by a
    // newline. line_of_word must be at least as long as words.
    if (i > 0) out += line_of_word[i] == line_of_word[i - 1] ? " " : "\n";
    out += words[i];
  }
  return out;
}

// Levenshtein distance over code points, kept in one row: diagonal holds the previous row's value
// at j-1 before it is overwritten. Example: expected "abc" and got "abd" give distance 1, so the
// rate is 1/3.
double character_error_rate(const std::string& expected, const std::string& got) {
  const std::u32string a = code_points(expected);
  const std::u32string b = code_points(got);
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  // An empty expected text gives 0 when got is also empty and 1 otherwise, which avoids dividing
  // by zero.
  return a.empty() ? (b.empty() ? 0.0 : 1.0) : static_cast<double>(row[b.size()]) / a.size();
}

}  // namespace tramelot::ocr::testing
