/*
 * Builds JSON text for command results. `append_escaped` copies runs of plain bytes in one append
 * and escapes only the quote, the backslash and bytes below 0x20. Writer keeps one flag per open
 * array or object to place commas, and `after_key_` so a value after its key gets no comma. Each
 * end call must close the innermost begin call.
 */
#include "json/writer.h"

#include <charconv>

namespace tramelot::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Copies runs of ordinary bytes in one append; project files are megabytes of mostly plain text.
void append_escaped(std::string& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x20 up, other than quote and backslash, pass through as they are, 0x7F and
    // non-ASCII bytes included.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Flushes the plain run before the escape; `run` then restarts just past the escaped byte.
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        const char u[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(u, sizeof u);
      }
    }
  }
  out.append(text.data() + run, text.size() - run);
}

template <typename Int>
void append_integer(std::string& out, Int number) {
  // 24 bytes hold any int64 or uint64: at most 20 characters, as in -9223372036854775808.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  // Two for the quotes; escapes can still grow the string past this.
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  append_escaped(out, text);
  out += '"';
}

std::string quote(std::string_view text) {
  std::string out;
  append_string(out, text);
  return out;
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // At the top level the stack is empty, so no comma is written.
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

Writer& Writer::begin_array() {
  before_value();
  out_ += '[';
  first_.push_back(true);
  return *this;
}

Writer& Writer::end_array() {
  out_ += ']';
  first_.pop_back();
  return *this;
}

Writer& Writer::begin_object() {
  before_value();
  out_ += '{';
  first_.push_back(true);
  return *this;
}

Writer& Writer::end_object() {
  out_ += '}';
  first_.pop_back();
  return *this;
}

Writer& Writer::key(std::string_view name) {
  before_value();
  append_string(out_, name);
  out_ += ':';
  after_key_ = true;
  return *this;
}

Writer& Writer::string_value(std::string_view text) {
  before_value();
  append_string(out_, text);
  return *this;
}

Writer& Writer::int_value(std::int64_t number) {
  before_value();
  append_integer(out_, number);
  return *this;
}

Writer& Writer::uint_value(std::uint64_t number) {
  before_value();
  append_integer(out_, number);
  return *this;
}

Writer& Writer::bool_value(bool value) {
  before_value();
  out_ += value ? "true" : "false";
  return *this;
}

Writer& Writer::null_value() {
  before_value();
  out_ += "null";
  return *this;
}

}  // namespace tramelot::json
