#include "json/writer.h"

#include <gtest/gtest.h>

#include <string>

namespace tramelot::json {
namespace {

TEST(JsonWriter, EscapesWhatJsonRequiresAndNothingElse) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // The explicit length 7 keeps the embedded NUL, which a C string literal would cut at.
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\dir)", R"("C:\\dir")"},
      {"a\nb\rc\td\be\ff", R"("a\nb\rc\td\be\ff")"},
      {std::string("nul\0x\x1f\x01", 7), R"("nul\u0000x\u001f\u0001")"},
      {"\x7f", "\"\x7f\""},
      // Non-ASCII stays as UTF-8, including the line separators JSON allows raw.
      {"perché ⟶ 日本 😀 \u2028", "\"perché ⟶ 日本 😀 \u2028\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.text), c.expected) << c.text;
}

TEST(JsonWriter, PlacesCommasAndColonsInNestedValues) {
  Writer w;
  w.begin_array();
  // The inner end_array closes only the "b" array, and the object stays open for the next
  // statement. The minimum int64 is written as -…807 - 1 because 9223372036854775808 does not fit
  // a long long literal.
  w.begin_object()
      .key("a")
      .int_value(-9223372036854775807LL - 1)
      .key("b")
      .begin_array()
      .end_array();
  w.key("c").begin_object().end_object().key("d").null_value().end_object();
  // 18446744073709551615 is the largest uint64, which must not come out signed.
  w.uint_value(18446744073709551615ULL).string_value("x").bool_value(false);
  w.end_array();
  EXPECT_EQ(
      w.text(),
      R"([{"a":-9223372036854775808,"b":[],"c":{},"d":null},18446744073709551615,"x",false])");
}

}  // namespace
}  // namespace tramelot::json
