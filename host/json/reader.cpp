#include "json/reader.h"

#include <charconv>
#include <cstring>
#include <string>

namespace tramelot::json {

char* PaddedBuffer::prepare(std::size_t size) { return grow(size, 0); }

char* PaddedBuffer::grow(std::size_t size, std::size_t keep) {
  if (size > capacity_ || !data_) {
    // Grow by half again, so a run of slightly larger files does not reallocate each time.
    const std::size_t wanted = size > capacity_ + capacity_ / 2 ? size : capacity_ + capacity_ / 2;
    auto data = std::make_unique_for_overwrite<char[]>(wanted + simdjson::SIMDJSON_PADDING);
    if (keep > 0) std::memcpy(data.get(), data_.get(), keep);
    data_ = std::move(data);
    capacity_ = wanted;
  }
  set_size(keep);
  return data_.get();
}

void PaddedBuffer::set_size(std::size_t size) {
  size_ = size;
  // simdjson may read the padding; keep it initialised so sanitizers and valgrind stay quiet.
  if (data_) std::memset(data_.get() + size, 0, simdjson::SIMDJSON_PADDING);
}

namespace {

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Rewrites every integer token that does not fit in int64 as "0.0", outside strings. Tokens
// that are not well-formed integers are left alone so the parser still rejects them. Returns
// false when nothing was rewritten.
bool widen_big_integers(std::string_view text, std::string& out) {
  bool changed = false;
  bool in_string = false;
  out.clear();
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) {
        out += text[++i];
      } else if (c == '"') {
        in_string = false;
      }
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = true;
      out += c;
      ++i;
      continue;
    }
    if (c != '-' && !(c >= '0' && c <= '9')) {
      out += c;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_number_char(text[end])) ++end;
    const std::string_view token = text.substr(i, end - i);
    const std::string_view digits = token.front() == '-' ? token.substr(1) : token;
    const bool plain_integer = !digits.empty() &&
                               digits.find_first_not_of("0123456789") == std::string_view::npos &&
                               (digits.size() == 1 || digits.front() != '0');
    std::int64_t ignored = 0;
    if (plain_integer && std::from_chars(token.data(), token.data() + token.size(), ignored).ec ==
                             std::errc::result_out_of_range) {
      out += "0.0";
      changed = true;
    } else {
      out.append(token);
    }
    i = end;
  }
  return changed;
}

}  // namespace

simdjson::simdjson_result<simdjson::dom::element> parse(simdjson::dom::parser& parser,
                                                        std::string_view text) {
  auto result = parser.parse(text.data(), text.size(), false);
  if (result.error() != simdjson::NUMBER_ERROR) {
    return result;
  }
  std::string widened;
  if (!widen_big_integers(text, widened)) return result;
  // The parser copies strings into its own storage, so the widened text may go afterwards.
  return parser.parse(widened);
}

simdjson::simdjson_result<simdjson::dom::element> parse_unpadded(simdjson::dom::parser& parser,
                                                                 std::string_view text) {
  PaddedBuffer buffer;
  std::memcpy(buffer.prepare(text.size()), text.data(), text.size());
  buffer.set_size(text.size());
  return parse(parser, buffer.view());
}

std::optional<std::int64_t> exact_int64(simdjson::dom::element element) {
  if (element.type() != simdjson::dom::element_type::INT64) return std::nullopt;
  return element.get_int64().value_unsafe();
}

std::optional<std::string_view> string_of(simdjson::dom::element element) {
  std::string_view text;
  if (element.get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
  return text;
}

bool is_valid_utf8(std::string_view text) {
  return simdjson::validate_utf8(text.data(), text.size());
}

}  // namespace tramelot::json
