#include "projects/slug.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tramelot::projects {

namespace {

constexpr std::size_t kMaxSlugLength = 60;

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      length = 1, code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (valid && ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
                  (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)) {
      valid = false;
    }
    if (!valid) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += code;
    i += length;
  }
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Unicode White_Space.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_refused_in_names(char32_t c) {
  return c < 0x20 || c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' ||
         c == '?' || c == '\\' || c == '|';
}

void trim_white_space(std::u32string& s) {
  auto end = std::find_if_not(s.rbegin(), s.rend(), is_white_space).base();
  s.erase(end, s.end());
  auto begin = std::find_if_not(s.begin(), s.end(), is_white_space);
  s.erase(s.begin(), begin);
}

// Only ASCII letters can upper-case into a device name: the two non-ASCII letters whose upper
// case is ASCII (dotless i and long s) give I and S, which no device name contains.
bool is_device_name(std::u32string_view s) {
  static constexpr std::array<std::u32string_view, 22> kDevices = {
      U"CON",  U"PRN",  U"AUX",  U"NUL",  U"COM1", U"COM2", U"COM3", U"COM4",
      U"COM5", U"COM6", U"COM7", U"COM8", U"COM9", U"LPT1", U"LPT2", U"LPT3",
      U"LPT4", U"LPT5", U"LPT6", U"LPT7", U"LPT8", U"LPT9"};
  if (s.size() > 4) return false;
  std::u32string upper(s);
  for (char32_t& c : upper) {
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  }
  return std::find(kDevices.begin(), kDevices.end(), upper) != kDevices.end();
}

}  // namespace

std::string slug_from_name(std::string_view name) {
  std::u32string s = decode_utf8(name);
  std::replace_if(s.begin(), s.end(), is_refused_in_names, U'-');
  trim_white_space(s);
  while (!s.empty() && (s.back() == U'.' || s.back() == U' ')) s.pop_back();
  trim_white_space(s);
  if (s.size() > kMaxSlugLength) {
    s.resize(kMaxSlugLength);
    trim_white_space(s);
  }
  if (s.empty() || is_device_name(s)) {
    s += U"_progetto";
    s.erase(0, s.find_first_not_of(U'_'));
  }
  return encode_utf8(s);
}

std::string candidate_name(std::string_view slug, int n, std::string_view suffix) {
  std::string out(slug);
  if (n >= 2) out += " (" + std::to_string(n) + ")";
  out += suffix;
  return out;
}

}  // namespace tramelot::projects
