// A page image as the page sends it for recognition: its description (the arguments, checked
// before any pixel is read) and its pixels (checked against that description), then made into
// the grey image the engine reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "projects/result.h"

namespace tramelot::ocr {

using projects::Done;
using projects::Failure;
using projects::Result;

// A page drawn at 300 dpi is at most 4,000 px on its longer side; a little room over that.
inline constexpr int kMaxSide = 4096;
// The most pixel bytes a request may carry: a full-size RGBA page.
inline constexpr std::size_t kMaxPixelBytes = std::size_t{kMaxSide} * kMaxSide * 4;

enum class PixelFormat { grey, rgba };

struct PageRequest {
  std::string id;  // the page's name for this recognition, for cancelling it
  int width = 0;
  int height = 0;
  std::size_t stride = 0;  // bytes from one row to the next
  PixelFormat format = PixelFormat::grey;
  std::string langs;  // as given, or the default list
  int dpi = 0;        // 0: unknown, the engine estimates it from the text
};

// Reads the JSON text of the arguments {"id", "width", "height", "stride", "format": "grey" or
// "rgba", "langs"?, "dpi"?}. Refuses a size of zero or over kMaxSide, a stride shorter than a
// row, a buffer over kMaxPixelBytes. Messages start with "recognize_page: ".
Result<PageRequest> check_page_request(std::string_view args_json);

// The number of pixel bytes the request describes: full rows, the last one possibly without
// its padding.
std::size_t least_pixel_bytes(const PageRequest& request);
std::size_t most_pixel_bytes(const PageRequest& request);

// Refuses a buffer shorter than the image it claims to hold, or longer than its rows.
Result<Done> check_pixel_bytes(const PageRequest& request, std::size_t size);

// Turns checked `pixels` into `width` × `height` grey bytes without padding, in place (so a
// large page is never held twice). RGBA pixels are laid over white, as the page would print.
void make_grey(const PageRequest& request, std::vector<std::uint8_t>& pixels);

}  // namespace tramelot::ocr
