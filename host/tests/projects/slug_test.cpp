#include "projects/slug.h"

#include <gtest/gtest.h>

#include <string>

namespace tramelot::projects {
namespace {

TEST(Slug, FromName) {
  struct Case {
    std::string name;
    std::string slug;
  };
  const std::string seventy(70, 'a');
  const Case cases[] = {
      {"", "progetto"},
      {"   \u3000\u00a0", "progetto"},
      {"nul", "nul_progetto"},
      {"Com3", "Com3_progetto"},
      {"lpt9", "lpt9_progetto"},
      {"COM10", "COM10"},
      {"CON.txt", "CON.txt"},
      {"Appunti: cap. 1/2", "Appunti- cap. 1-2"},
      {"a\"*<>?\\|b\x01\t", "a-------b--"},
      {"Relazione...", "Relazione"},
      {"  Storia .", "Storia"},
      {". .", "progetto"},
      {seventy, std::string(60, 'a')},
      // Counted in characters: 70 accented letters keep 60 of them, not 60 bytes.
      {[] {
         std::string s;
         for (int i = 0; i < 70; ++i) s += "è";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 60; ++i) s += "è";
         return s;
       }()},
      // Cut at 60, then trimmed again; a dot left at the new end stays.
      {std::string(59, 'b') + " " + "tail", std::string(59, 'b')},
      {std::string(59, 'b') + ".tail", std::string(59, 'b') + "."},
      {"Ελληνικά ✓", "Ελληνικά ✓"},
      // Invalid UTF-8 never leaks into a file name.
      {"a\xff"
       "b",
       "a\uFFFDb"},
  };
  for (const auto& c : cases) EXPECT_EQ(slug_from_name(c.name), c.slug) << c.name;
}

}  // namespace
}  // namespace tramelot::projects
