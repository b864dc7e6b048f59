#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "projects/commands.h"
#include "temp_root.h"

namespace fs = std::filesystem;

namespace tramelot::projects {
namespace {

class ListProjects : public TempRoot {
 protected:
  // The order the file system lists the entries of the projects folder in.
  std::vector<std::string> listing_order() const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(root.c_str());
    while (const dirent* e = ::readdir(dir)) names.push_back(e->d_name);
    ::closedir(dir);
    return names;
  }
};

std::vector<std::string> slugs(const std::vector<ProjectSummary>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.slug);
  return out;
}

TEST_F(ListProjects, SkipsWhatIsNotAProjectAndSummarizesTheRest) {
  write_file("Full/project.json",
             R"({"format":"tramelot","version":1,"project":{"id":"id-full","name":"Pieno",)"
             R"("updatedAt":1700000000000},"documents":[{},{}],"nodes":[1,2,3],"edges":[]})");
  write_file("NoName/project.json",
             R"({"format":"tramelot","project":{"id":"id-2","name":7,"updatedAt":5},"nodes":{}})");
  fs::create_directories(at("Empty folder"));
  write_file("Loose file", R"({"format":"tramelot","project":{"id":"x"}})");
  write_file("Other format/project.json", R"({"format":"Tramelot","project":{"id":"x"}})");
  write_file("No project/project.json", R"({"format":"tramelot"})");
  write_file("No id/project.json", R"({"format":"tramelot","project":{"name":"x"}})");
  write_file("Number id/project.json", R"({"format":"tramelot","project":{"id":1}})");
  write_file("Not json/project.json", R"({"format":"tramelot","project":{"id":"x"})");
  write_file("Truncated/project.json", R"({"format":"tramelot","project":{"id":"x"},"nodes":[1,)");
  write_file("Not utf8/project.json", "{\"format\":\"tramelot\",\"project\":{\"id\":\"\xe9\"}}");
  write_file("Array/project.json", "[]");
  write_file("Dir json/project.json/x", "");
  write_file(std::string("Bad \xff name") + "/project.json",
             R"({"format":"tramelot","project":{"id":"x"}})");

  const auto list = list_projects(root);
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(slugs(list.value()), (std::vector<std::string>{"Full", "NoName"}));
  const ProjectSummary& full = list.value()[0];
  EXPECT_EQ(full.id, "id-full");
  EXPECT_EQ(full.name, "Pieno");
  EXPECT_EQ(full.updated_at, 1700000000000);
  EXPECT_EQ(full.doc_count, 2u);
  EXPECT_EQ(full.node_count, 3u);
  const ProjectSummary& no_name = list.value()[1];
  EXPECT_EQ(no_name.name, "NoName");
  EXPECT_EQ(no_name.updated_at, 5);
  EXPECT_EQ(no_name.doc_count, 0u);
  EXPECT_EQ(no_name.node_count, 0u);
}

TEST_F(ListProjects, UpdatedAtOnlyFromAnIntegerFittingInt64AndOrderIsStable) {
  struct Case {
    const char* slug;
    const char* updated_at;  // raw JSON text, or nullptr for a missing key
    std::int64_t listed;
  };
  const Case cases[] = {
      {"missing", nullptr, 0},
      {"exponent", "1e3", 0},
      {"fraction", "2000.0", 0},
      {"text", "\"3000\"", 0},
      {"too big", "9223372036854775808", 0},
      {"far too big", "123456789012345678901234567890", 0},
      {"negative", "-1", -1},
      {"zero", "0", 0},
      {"recent", "4000", 4000},
      {"older", "1000", 1000},
      {"also older", "1000", 1000},
  };
  // Enough equal values that an unstable sort would visibly reorder them.
  for (int n = 0; n < 30; ++n) {
    write_file("tie " + std::to_string(n) + "/project.json",
               R"({"format":"tramelot","project":{"id":"id","updatedAt":1000}})");
  }
  for (const auto& c : cases) {
    std::string project = R"({"id":"id"})";
    if (c.updated_at) project = std::string(R"({"id":"id","updatedAt":)") + c.updated_at + "}";
    write_file(std::string(c.slug) + "/project.json",
               R"({"format":"tramelot","project":)" + project + "}");
  }
  const auto list = list_projects(root);
  ASSERT_TRUE(list.ok());

  // Expected: by updatedAt descending, ties in the order the file system lists the folders.
  std::vector<std::pair<std::int64_t, std::string>> expected;
  for (const std::string& name : listing_order()) {
    if (name.starts_with("tie ")) expected.emplace_back(1000, name);
    for (const auto& c : cases) {
      if (name == c.slug) expected.emplace_back(c.listed, name);
    }
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  ASSERT_EQ(list.value().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(list.value()[i].slug, expected[i].second) << i;
    EXPECT_EQ(list.value()[i].updated_at, expected[i].first) << expected[i].second;
  }
}

TEST_F(ListProjects, FollowsLinksAndTakesTheLastOfRepeatedKeys) {
  write_file(
      "elsewhere/Real/project.json",
      R"({"format":"tramelot","project":{"id":"a","id":"b","name":"N"},"nodes":[1],"nodes":[]})");
  fs::create_directories(root);
  fs::create_directory_symlink(at("elsewhere/Real"), at("Link"));
  const auto list = list_projects(root);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(slugs(list.value()), std::vector<std::string>{"Link"});
  EXPECT_EQ(list.value()[0].id, "b");
  EXPECT_EQ(list.value()[0].node_count, 0u);
}

TEST_F(ListProjects, ReportsAMissingProjectsFolder) {
  EXPECT_EQ(list_projects(root).error(),
            "Impossibile leggere la cartella dei progetti: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tramelot::projects
