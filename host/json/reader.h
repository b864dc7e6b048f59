// Reading JSON with simdjson: a reusable padded buffer to read files into, a parse that also
// accepts integers wider than 64 bits, and the few typed reads the host needs.
#pragma once

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace tramelot::json {

// A growable byte buffer that always keeps simdjson's padding after its data, so a file can be
// read straight into it and parsed without another copy. Reused across files to avoid
// allocating per file.
class PaddedBuffer {
 public:
  // Makes room for `size` bytes (plus padding) and returns where to write them. Earlier
  // contents are not kept.
  char* prepare(std::size_t size);
  // Makes room for `size` bytes keeping the first `keep` bytes written so far.
  char* grow(std::size_t size, std::size_t keep);
  // The number of bytes written; the padding after them is cleared.
  void set_size(std::size_t size);

  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// Parses `text`, which must be followed by at least SIMDJSON_PADDING readable bytes (a
// PaddedBuffer or simdjson::padded_string gives that). Validates the whole document, UTF-8
// included. simdjson refuses integers that do not fit in 64 bits although they are valid JSON;
// such a document is parsed again with those integers turned into fractions, which is how other
// JSON readers hold them too. The returned element lives in `parser`.
simdjson::simdjson_result<simdjson::dom::element> parse(simdjson::dom::parser& parser,
                                                        std::string_view text);

// Same, for text without padding (copies it).
simdjson::simdjson_result<simdjson::dom::element> parse_unpadded(simdjson::dom::parser& parser,
                                                                 std::string_view text);

// The value of a number written as an integer (no fraction, no exponent) that fits in int64.
// simdjson types a number as an integer exactly when its text has neither '.' nor 'e'/'E', so the
// element's type tells how it was written: 5.0 and 1e3 give nothing.
std::optional<std::int64_t> exact_int64(simdjson::dom::element element);

// The text of a string element.
std::optional<std::string_view> string_of(simdjson::dom::element element);

bool is_valid_utf8(std::string_view text);

}  // namespace tramelot::json
