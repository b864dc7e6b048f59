// A small JSON writer for command results. It writes compact JSON; strings are escaped as JSON
// requires (quote, backslash, control characters) and everything else, non-ASCII included, is
// written as itself, so the caller must hand in valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tramelot::json {

// Appends `text` as a quoted, escaped JSON string.
void append_string(std::string& out, std::string_view text);

// `text` as a quoted, escaped JSON string.
std::string quote(std::string_view text);

// Builds one JSON value. Commas and colons are placed by the writer; the caller only says what
// comes next. Inside an object every value must be preceded by key().
class Writer {
 public:
  Writer& begin_array();
  Writer& end_array();
  Writer& begin_object();
  Writer& end_object();
  Writer& key(std::string_view name);
  Writer& string_value(std::string_view text);
  Writer& int_value(std::int64_t number);
  Writer& uint_value(std::uint64_t number);
  Writer& bool_value(bool value);
  Writer& null_value();

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();

  std::string out_;
  // One entry per open array or object: true until its first element is written.
  std::vector<bool> first_;
  bool after_key_ = false;
};

}  // namespace tramelot::json
