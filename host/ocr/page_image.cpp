/*
 * Checks a recognition request's arguments and its pixel buffer, then turns the pixels into the
 * unpadded grey image the engine reads. check_page_request must succeed first: the byte bounds,
 * check_pixel_bytes and make_grey all rely on its limits on width, height, stride and format.
 */
#include "ocr/page_image.h"

#include <array>
#include <cstring>
#include <optional>

#include "json/reader.h"
#include "ocr/languages.h"

namespace tramelot::ocr {

namespace {

constexpr std::size_t kMaxIdLength = 128;
constexpr int kMinDpi = 30;
constexpr int kMaxDpi = 2400;

// Every refusal starts with the command name, as the header promises.
Failure refused(std::string_view detail) {
  return Failure{"recognize_page: " + std::string(detail)};
}

std::size_t bytes_per_pixel(PixelFormat format) { return format == PixelFormat::rgba ? 4 : 1; }

}  // namespace

Result<PageRequest> check_page_request(std::string_view args_json) {
  simdjson::dom::parser parser;
  simdjson::dom::element document;
  simdjson::dom::object object;
  if (json::parse_unpadded(parser, args_json).get(document) != simdjson::SUCCESS ||
      document.get_object().get(object) != simdjson::SUCCESS) {
    return refused("argomenti non validi");
  }
  // The first five names are required and the last two optional; other members are ignored, and
  // any of these seven given twice is refused.
  constexpr std::array<std::string_view, 7> kNames = {"id",     "width", "height", "stride",
                                                      "format", "langs", "dpi"};
  std::array<std::optional<simdjson::dom::element>, kNames.size()> given;
  for (auto field : object) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (field.key != kNames[i]) continue;
      if (given[i]) return refused("argomento " + std::string(kNames[i]) + " ripetuto");
      given[i] = field.value;
    }
  }
  for (std::size_t i = 0; i < 5; ++i) {
    if (!given[i]) return refused("argomento " + std::string(kNames[i]) + " mancante");
  }
  auto text = [&](std::size_t i) { return json::string_of(*given[i]); };
  auto integer = [&](std::size_t i) { return json::exact_int64(*given[i]); };

  PageRequest request;
  const auto id = text(0);
  // The id must be a text of 1 to 128 characters.
  if (!id || id->empty() || id->size() > kMaxIdLength) {
    return refused("l'argomento id deve essere un testo di 1-128 caratteri");
  }
  request.id = std::string(*id);
  const auto width = integer(1);
  const auto height = integer(2);
  const auto stride = integer(3);
  if (!width || !height || !stride) {
    return refused("width, height e stride devono essere numeri interi");
  }
  // Checked against kMaxSide before the casts to int, so the casts cannot narrow.
  if (*width < 1 || *height < 1 || *width > kMaxSide || *height > kMaxSide) {
    return refused("dimensioni dell'immagine non ammesse: " + std::to_string(*width) + " × " +
                   std::to_string(*height) + " (da 1 a " + std::to_string(kMaxSide) +
                   " pixel per lato)");
  }
  request.width = static_cast<int>(*width);
  request.height = static_cast<int>(*height);
  const auto format = text(4);
  // Anything other than the texts "grey" and "rgba", a non-text included, is refused.
  if (format == "grey") {
    request.format = PixelFormat::grey;
  } else if (format == "rgba") {
    request.format = PixelFormat::rgba;
  } else {
    return refused("l'argomento format deve essere \"grey\" o \"rgba\"");
  }
  // One row's bytes, e.g. 100 rgba pixels need at least 400, so a stride of 399 is refused.
  const std::size_t row = static_cast<std::size_t>(*width) * bytes_per_pixel(request.format);
  // A negative stride is refused before the unsigned cast, which would otherwise turn it huge.
  if (*stride < 0 || static_cast<std::uint64_t>(*stride) < row) {
    return refused("stride minore di una riga dell'immagine (" + std::to_string(row) + " byte)");
  }
  // Both factors are bounded, so the product cannot overflow.
  if (static_cast<std::uint64_t>(*stride) > kMaxPixelBytes ||
      static_cast<std::uint64_t>(*stride) * static_cast<std::uint64_t>(*height) > kMaxPixelBytes) {
    return refused("immagine troppo grande");
  }
  request.stride = static_cast<std::size_t>(*stride);
  request.langs = std::string(kDefaultLanguages);
  // Only checked as a text here; recognize parses the list and refuses a bad one.
  if (given[5]) {
    const auto langs = text(5);
    if (!langs) return refused("l'argomento langs deve essere un testo");
    request.langs = std::string(*langs);
  }
  if (given[6]) {
    const auto dpi = integer(6);
    if (!dpi || *dpi < kMinDpi || *dpi > kMaxDpi) {
      return refused("l'argomento dpi deve essere un intero da 30 a 2400");
    }
    request.dpi = static_cast<int>(*dpi);
  }
  return request;
}

// height − 1 needs height ≥ 1, which check_page_request guarantees. For 100 rgba pixels, stride
// 416 and height 3: 416 × 2 + 400 = 1232 bytes; the most is 416 × 3 = 1248.
std::size_t least_pixel_bytes(const PageRequest& request) {
  return request.stride * static_cast<std::size_t>(request.height - 1) +
         static_cast<std::size_t>(request.width) * bytes_per_pixel(request.format);
}

std::size_t most_pixel_bytes(const PageRequest& request) {
  return request.stride * static_cast<std::size_t>(request.height);
}

Result<Done> check_pixel_bytes(const PageRequest& request, std::size_t size) {
  if (size < least_pixel_bytes(request) || size > most_pixel_bytes(request)) {
    return refused("i pixel sono " + std::to_string(size) + " byte, l'immagine ne richiede " +
                   std::to_string(most_pixel_bytes(request)));
  }
  return Done{};
}

void make_grey(const PageRequest& request, std::vector<std::uint8_t>& pixels) {
  const auto width = static_cast<std::size_t>(request.width);
  const auto height = static_cast<std::size_t>(request.height);
  std::uint8_t* data = pixels.data();
  // Row y is read at y × stride and written at y × width, never later in the buffer since stride ≥
  // width; memmove because a grey row may overlap itself.
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* from = data + y * request.stride;
    std::uint8_t* to = data + y * width;
    if (request.format == PixelFormat::grey) {
      std::memmove(to, from, width);
      continue;
    }
    // Each grey byte lands at or before the RGBA bytes it comes from, which are read first.
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint8_t* p = from + 4 * x;
      // The weights sum to 256, so the shift divides by 256, and the added 128 rounds to nearest.
      const unsigned luma = (p[0] * 77u + p[1] * 150u + p[2] * 29u + 128u) >> 8;
      const unsigned alpha = p[3];
      // Blends over white: alpha 255 keeps luma, alpha 0 gives 255. Black at alpha 128: 255 − (255
      // × 128 + 127) / 255 = 255 − 128 = 127.
      to[x] = static_cast<std::uint8_t>(255u - ((255u - luma) * alpha + 127u) / 255u);
    }
  }
  // Drops the padding and tail beyond width × height, then asks the vector to give up the spare
  // capacity.
  pixels.resize(width * height);
  pixels.shrink_to_fit();
}

}  // namespace tramelot::ocr
