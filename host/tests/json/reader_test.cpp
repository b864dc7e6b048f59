/*
 * Checks the JSON reader helpers. parse_unpadded must accept integers of any length and reject
 * malformed numbers and bad bytes. exact_int64 must give a value only for a number written as an
 * integer that fits in 64 signed bits. string_of must return a string's contents as written.
 */
#include "json/reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tramelot::json {
namespace {

// Parses text as a whole document and returns exact_int64 of its root. EXPECT_EQ is used because
// gtest's ASSERT macros only work in functions returning void. It also lets the caller's loop go
// on and report each failing text.
std::optional<std::int64_t> int_of(const std::string& text) {
  simdjson::dom::parser parser;
  simdjson::dom::element element;
  EXPECT_EQ(parse_unpadded(parser, text).get(element), simdjson::SUCCESS) << text;
  return exact_int64(element);
}

TEST(JsonReader, OnlyIntegersWrittenAsIntegersThatFitInt64) {
  EXPECT_EQ(int_of("1700000000000"), 1700000000000);
  EXPECT_EQ(int_of("-5"), -5);
  EXPECT_EQ(int_of("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(int_of("-9223372036854775808"), INT64_MIN);
  // Refused here are one past INT64_MAX, numbers with a fraction or an exponent even when their
  // value is whole, a quoted number and null.
  for (const char* text : {"9223372036854775808", "1.0", "1e3", "1E3", "-1.5", "\"7\"", "null"}) {
    EXPECT_EQ(int_of(text), std::nullopt) << text;
  }
}

// Numbers too wide for 64 bits must still parse. exact_int64 gives nullopt for them, while the
// small number beside them reads normally.
TEST(JsonReader, IntegersBeyond64BitsAreValidJson) {
  simdjson::dom::parser parser;
  simdjson::dom::element element;
  const std::string text =
      R"({"big":123456789012345678901234567890,"neg":-99999999999999999999,"s":"1234567890123456789012 \" 99999999999999999999999","n":7})";
  ASSERT_EQ(parse_unpadded(parser, text).get(element), simdjson::SUCCESS);
  EXPECT_EQ(exact_int64(element["big"].value()), std::nullopt);
  EXPECT_EQ(exact_int64(element["neg"].value()), std::nullopt);
  EXPECT_EQ(exact_int64(element["n"].value()), 7);
  // Strings are never rewritten.
  EXPECT_EQ(string_of(element["s"].value()), "1234567890123456789012 \" 99999999999999999999999");
}

TEST(JsonReader, StillRefusesBadNumbersAndBadText) {
  simdjson::dom::parser parser;
  for (const char* text : {"[01234567890123456789012]", "[1.]", "[-]", "[1,2", "{\"a\":}",
                           "\xef\xbb\xbf{}", "\"\xff\""}) {
    // One parser is reused for every text. Each text must fail: a leading zero, a dot with no
    // digits, a bare minus, unclosed or incomplete containers, a leading byte-order mark and a
    // string holding an invalid byte.
    EXPECT_NE(parse_unpadded(parser, text).error(), simdjson::SUCCESS) << text;
  }
}

}  // namespace
}  // namespace tramelot::json
