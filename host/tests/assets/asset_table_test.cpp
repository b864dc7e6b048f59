// The asset table against the files it was made from: every entry expands to exactly its
// source's bytes and carries the media type of its kind, and the third-party files are complete.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assets/assets.h"

namespace {

using tramelot::assets::Entry;

struct ManifestLine {
  std::string kind;  // "served" or "embedded"
  std::string key;
  std::string source;
};

std::vector<ManifestLine> read_manifest() {
  std::ifstream in(TRAMELOT_ASSET_MANIFEST);
  std::vector<ManifestLine> lines;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ManifestLine m;
    std::getline(fields, m.kind, '\t');
    std::getline(fields, m.key, '\t');
    std::getline(fields, m.source);
    lines.push_back(m);
  }
  return lines;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

std::string extension(std::string_view path) {
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return std::string(path.substr(dot + 1));
}

TEST(AssetTable, EveryEntryExpandsToTheBytesOfItsSource) {
  const auto manifest = read_manifest();
  ASSERT_FALSE(manifest.empty()) << "manifest " << TRAMELOT_ASSET_MANIFEST;
  std::size_t served = 0;
  for (const auto& m : manifest) {
    SCOPED_TRACE(m.key);
    const Entry* entry =
        m.kind == "served" ? tramelot::assets::find(m.key) : tramelot::assets::embedded(m.key);
    ASSERT_NE(entry, nullptr);
    const std::string source = read_file(m.source);
    EXPECT_EQ(entry->expanded_size, source.size());
    EXPECT_LT(entry->size, source.size() + 16) << "stored compressed";
    const auto expanded = tramelot::assets::expand(*entry);
    ASSERT_TRUE(expanded.has_value());
    EXPECT_TRUE(*expanded == source);
    served += m.kind == "served";
  }
  // Nothing in the table that the manifest does not account for.
  EXPECT_EQ(tramelot::assets::served().size(), served);
}

TEST(AssetTable, EntriesCarryTheMediaTypeOfTheirKind) {
  const std::map<std::string, std::string> by_extension = {
      {"html", "text/html"},        {"css", "text/css"},      {"js", "text/javascript"},
      {"mjs", "text/javascript"},   {"woff2", "font/woff2"},  {"ttf", "font/ttf"},
      {"json", "application/json"}, {"svg", "image/svg+xml"}, {"png", "image/png"},
  };
  for (const Entry& entry : tramelot::assets::served()) {
    SCOPED_TRACE(entry.path);
    const auto it = by_extension.find(extension(entry.path));
    EXPECT_EQ(entry.media_type, it == by_extension.end() ? "application/octet-stream" : it->second);
  }
  // Spot checks of the kinds the web view is strict about.
  const std::pair<const char*, const char*> strict[] = {
      {"/vendor/pdfjs/pdf.mjs", "text/javascript"},
      {"/vendor/pdfjs/pdf.worker.mjs", "text/javascript"},
      {"/vendor/fonts/fonts.css", "text/css"},
      {"/vendor/fonts/dm-sans-latin-400-normal.woff2", "font/woff2"},
      {"/vendor/pdfjs/standard_fonts/LiberationSans-Regular.ttf", "font/ttf"},
      {"/vendor/pdfjs/cmaps/Adobe-Japan1-UCS2.bcmap", "application/octet-stream"},
      {"/vendor/pdfjs/cmaps/LICENSE", "application/octet-stream"},
  };
  for (const auto& [path, type] : strict) {
    const Entry* entry = tramelot::assets::find(path);
    ASSERT_NE(entry, nullptr) << path;
    EXPECT_EQ(entry->media_type, type) << path;
  }
}

TEST(AssetTable, HoldsTheCompleteThirdPartyFiles) {
  std::map<std::string, int> count;
  for (const Entry& entry : tramelot::assets::served()) {
    for (const char* folder :
         {"/vendor/pdfjs/cmaps/", "/vendor/pdfjs/standard_fonts/", "/vendor/fonts/"}) {
      if (entry.path.starts_with(folder)) ++count[folder];
    }
    if (entry.path.starts_with("/vendor/pdfjs/cmaps/") && entry.path.ends_with(".bcmap")) {
      ++count["bcmap"];
    }
  }
  EXPECT_EQ(count["bcmap"], 168);
  EXPECT_EQ(count["/vendor/pdfjs/cmaps/"], 169);  // and the licence text
  EXPECT_EQ(count["/vendor/pdfjs/standard_fonts/"], 16);
  EXPECT_EQ(count["/vendor/fonts/"], 7);  // six faces and their style sheet
}

TEST(AssetTable, LooksUpServedPathsOnly) {
  EXPECT_NE(tramelot::assets::find("/vendor/pdfjs/pdf.mjs"), nullptr);
  for (const char* path : {"", "/", "/missing.js", "vendor/pdfjs/pdf.mjs", "/vendor/pdfjs/pdf.mjs/",
                           "bridge.js", "/bridge.js"}) {
    EXPECT_EQ(tramelot::assets::find(path), nullptr) << path;
  }
  EXPECT_NE(tramelot::assets::embedded("bridge.js"), nullptr);
  EXPECT_EQ(tramelot::assets::embedded("/vendor/pdfjs/pdf.mjs"), nullptr);
}

TEST(AssetTable, RefusesDataThatDoesNotExpandToTheRecordedSize) {
  const Entry* real = tramelot::assets::find("/vendor/fonts/fonts.css");
  ASSERT_NE(real, nullptr);
  const std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x13};
  const Entry cases[] = {
      {real->path, real->media_type, real->data, real->size, real->expanded_size + 1},
      {real->path, real->media_type, real->data, real->size, real->expanded_size - 1},
      {real->path, real->media_type, real->data, real->size / 2, real->expanded_size},
      {real->path, real->media_type, garbage, sizeof garbage, 100},
  };
  for (const Entry& entry : cases) {
    EXPECT_FALSE(tramelot::assets::expand(entry).has_value())
        << entry.size << " bytes to " << entry.expanded_size;
  }
}

}  // namespace
