// The second reading of a project file: for the texts simdjson refuses although the page's
// JSON.parse reads them, so that no project the page can open drops out of the list. They are
// nesting deeper than simdjson's 1,024 levels, numbers beyond a double's range (JSON.parse makes
// them Infinity) and \u escapes of lone surrogates (JSON.parse keeps them; here, as in the
// page's reading and writing, they stand for U+FFFD). Everything else follows JSON's grammar
// strictly, as JSON.parse does, and nesting is tracked on the heap, never the call stack.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "projects/listing.h"

namespace tramelot::projects {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<ProjectFile> project_file();

 private:
  bool at(char c) const { return p_ < end_ && *p_ == c; }
  bool eat(char c) {
    if (!at(c)) return false;
    ++p_;
    return true;
  }
  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word)
      return false;
    p_ += word.size();
    return true;
  }
  bool hex4(unsigned& unit);
  bool string(std::string* out);
  bool number(std::optional<std::int64_t>* integer);
  bool scalar();
  bool value();
  // An object's member name and its colon.
  bool key(std::string* out) {
    skip_space();
    if (!string(out)) return false;
    skip_space();
    return eat(':');
  }
  bool project(ProjectFile& file, bool& has_id);
  bool count_elements(std::uint64_t& count);

  const char* p_;
  const char* end_;
};

bool Scanner::hex4(unsigned& unit) {
  if (end_ - p_ < 4) return false;
  unit = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = *p_++;
    unit <<= 4;
    if (c >= '0' && c <= '9')
      unit |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      unit |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      unit |= static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
  }
  return true;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A string, decoded into `out` when given. The text is valid UTF-8 (checked beforehand), so
// bytes outside escapes are copied as they are.
bool Scanner::string(std::string* out) {
  if (!eat('"')) return false;
  for (;;) {
    if (p_ >= end_) return false;
    const auto c = static_cast<unsigned char>(*p_++);
    if (c == '"') return true;
    if (c < 0x20) return false;
    if (c != '\\') {
      if (out) *out += static_cast<char>(c);
      continue;
    }
    if (p_ >= end_) return false;
    const char e = *p_++;
    char plain = 0;
    switch (e) {
      case '"':
        plain = '"';
        break;
      case '\\':
        plain = '\\';
        break;
      case '/':
        plain = '/';
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u':
        break;
      default:
        return false;
    }
    if (e != 'u') {
      if (out) *out += plain;
      continue;
    }
    unsigned unit = 0;
    if (!hex4(unit)) return false;
    std::uint32_t cp = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high surrogate counts only with the low one that follows it.
      unsigned low = 0;
      const char* mark = p_;
      if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
        p_ += 2;
        if (!hex4(low)) return false;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        } else {
          p_ = mark;  // the next escape is read on its own
          cp = 0xFFFD;
        }
      } else {
        cp = 0xFFFD;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (!out) continue;
    if (cp == 0xFFFD)
      *out += kReplacement;
    else
      append_utf8(*out, cp);
  }
}

// A number; `integer` gets its value when it is written without fraction or exponent and fits
// in int64, as simdjson's reading gives it.
bool Scanner::number(std::optional<std::int64_t>* integer) {
  const char* start = p_;
  eat('-');
  if (eat('0')) {
  } else if (p_ < end_ && *p_ >= '1' && *p_ <= '9') {
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
  } else {
    return false;
  }
  bool whole = true;
  if (eat('.')) {
    whole = false;
    if (!(p_ < end_ && *p_ >= '0' && *p_ <= '9')) return false;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
  }
  if (at('e') || at('E')) {
    whole = false;
    ++p_;
    if (!eat('+')) eat('-');
    if (!(p_ < end_ && *p_ >= '0' && *p_ <= '9')) return false;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
  }
  if (integer) {
    integer->reset();
    std::int64_t v = 0;
    if (whole && std::from_chars(start, p_, v).ec == std::errc()) *integer = v;
  }
  return true;
}

bool Scanner::scalar() {
  if (at('"')) return string(nullptr);
  if (literal("true") || literal("false") || literal("null")) return true;
  return number(nullptr);
}

// Any value, skipped. Open containers are kept on a stack of bits (true: object).
bool Scanner::value() {
  std::vector<bool> open;
  for (;;) {
    skip_space();
    if (eat('{')) {
      skip_space();
      if (!eat('}')) {
        open.push_back(true);
        if (!key(nullptr)) return false;
        continue;
      }
    } else if (eat('[')) {
      skip_space();
      if (!eat(']')) {
        open.push_back(false);
        continue;
      }
    } else if (!scalar()) {
      return false;
    }
    // After a value: a comma leads to the next one, a bracket closes its container.
    for (;;) {
      if (open.empty()) return true;
      skip_space();
      if (eat(',')) {
        if (open.back() && !key(nullptr)) return false;
        break;
      }
      if (eat(open.back() ? '}' : ']')) {
        open.pop_back();
        continue;
      }
      return false;
    }
  }
}

bool Scanner::count_elements(std::uint64_t& count) {
  count = 0;
  ++p_;  // '['
  skip_space();
  if (eat(']')) return true;
  for (;;) {
    if (!value()) return false;
    ++count;
    skip_space();
    if (eat(']')) return true;
    if (!eat(',')) return false;
  }
}

// The members of `project`; a repeated key counts with its last value.
bool Scanner::project(ProjectFile& file, bool& has_id) {
  ++p_;  // '{'
  skip_space();
  has_id = false;
  file.name.reset();
  file.updated_at = 0;
  if (eat('}')) return true;
  for (;;) {
    std::string name;
    if (!key(&name)) return false;
    skip_space();
    if (name == "id" || name == "name") {
      std::string text;
      const bool is_text = at('"');
      if (is_text ? !string(&text) : !value()) return false;
      if (name == "id") {
        has_id = is_text;
        if (is_text) file.id = std::move(text);
      } else if (is_text) {
        file.name = std::move(text);
      } else {
        file.name.reset();
      }
    } else if (name == "updatedAt") {
      std::optional<std::int64_t> integer;
      const bool is_number = at('-') || (p_ < end_ && *p_ >= '0' && *p_ <= '9');
      if (is_number ? !number(&integer) : !value()) return false;
      file.updated_at = integer.value_or(0);
    } else if (!value()) {
      return false;
    }
    skip_space();
    if (eat('}')) return true;
    if (!eat(',')) return false;
  }
}

std::optional<ProjectFile> Scanner::project_file() {
  skip_space();
  if (!at('{')) return std::nullopt;  // not an object: not a project, whatever else it is
  ++p_;
  std::optional<std::string> format;
  std::optional<ProjectFile> project;
  std::uint64_t doc_count = 0, node_count = 0;
  skip_space();
  if (!eat('}')) {
    for (;;) {
      std::string name;
      if (!key(&name)) return std::nullopt;
      skip_space();
      if (name == "format") {
        std::string text;
        const bool is_text = at('"');
        if (is_text ? !string(&text) : !value()) return std::nullopt;
        format = is_text ? std::optional(std::move(text)) : std::nullopt;
      } else if (name == "project") {
        project.reset();
        if (at('{')) {
          bool has_id = false;
          if (!this->project(project.emplace(), has_id)) return std::nullopt;
          if (!has_id) project.reset();
        } else if (!value()) {
          return std::nullopt;
        }
      } else if (name == "documents" || name == "nodes") {
        std::uint64_t& count = name == "documents" ? doc_count : node_count;
        count = 0;
        if (at('[') ? !count_elements(count) : !value()) return std::nullopt;
      } else if (!value()) {
        return std::nullopt;
      }
      skip_space();
      if (eat('}')) break;
      if (!eat(',')) return std::nullopt;
    }
  }
  skip_space();
  if (p_ != end_) return std::nullopt;
  if (format != "tramelot" || !project) return std::nullopt;
  project->doc_count = doc_count;
  project->node_count = node_count;
  return project;
}

}  // namespace

std::optional<ProjectFile> scan_project_file(std::string_view text) {
  if (!json::is_valid_utf8(text)) return std::nullopt;
  return Scanner(text).project_file();
}

}  // namespace tramelot::projects
