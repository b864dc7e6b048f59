/*
 * Tests `list_projects`, which turns each subfolder of the projects folder with an acceptable
 * `project.json` into a `ProjectSummary`: the slug from the folder name, then id, name, updatedAt
 * and counts of documents and nodes. Summaries come sorted by updatedAt, newest first, with ties
 * in the order the folder lists them. Summaries are cached per file: `project_files_read` counts
 * real reads and `forget_listed_projects` empties the cache. Other tests cover listings running
 * alongside saves, a second reader for files simdjson cannot take, and agreement between
 * `scan_project_file` and `read_project_file`.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "projects/commands.h"
#include "projects/listing.h"
#include "temp_root.h"

namespace fs = std::filesystem;

namespace tramelot::projects {
namespace {

class ListProjects : public TempRoot {
 protected:
  // The order the file system lists the entries of the projects folder in.
  std::vector<std::string> listing_order() const {
    std::vector<std::string> names;
    // `readdir` also yields `.` and `..`. They never match a case slug or the `tie ` prefix, so
    // they drop out of the expected list.
    DIR* dir = ::opendir(root.c_str());
    while (const dirent* e = ::readdir(dir)) names.push_back(e->d_name);
    ::closedir(dir);
    return names;
  }
};

// The slugs in the order the listing gave them.
std::vector<std::string> slugs(const std::vector<ProjectSummary>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.slug);
  return out;
}

TEST_F(ListProjects, SkipsWhatIsNotAProjectAndSummarizesTheRest) {
  // Full is listed with every field read from its file.
  write_file("Full/project.json",
             R"({"format":"tramelot","version":1,"project":{"id":"id-full","name":"Pieno",)"
             R"("updatedAt":1700000000000},"documents":[{},{}],"nodes":[1,2,3],"edges":[]})");
  // Listed even though its name is the number 7 and its nodes an object: the name falls back to
  // the slug and the count to 0.
  write_file("NoName/project.json",
             R"({"format":"tramelot","project":{"id":"id-2","name":7,"updatedAt":5},"nodes":{}})");
  // Everything from here to the next comment is skipped: an empty folder, a loose file, a
  // differently cased format, a missing project or id, a numeric id, broken or truncated JSON,
  // invalid UTF-8, an array, a folder named `project.json` and a folder name that is not UTF-8.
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
  // Files that are not what they should be are skipped like any unreadable entry, without
  // reading them: a FIFO would block, a link may lead anywhere, a huge file would take the memory.
  write_file("Huge/project.json", R"({"format":"tramelot","project":{"id":"x"}})");
  // One byte past 512 MB, made without writing any data.
  fs::resize_file(at("Huge/project.json"), (std::uintmax_t{512} << 20) + 1);
  fs::create_directories(at("Fifo"));
  ASSERT_EQ(::mkfifo(at("Fifo/project.json").c_str(), 0600), 0);
  fs::create_directories(at("Linked file"));
  // A link to Full's own valid file is still skipped, although a folder reached through a link is
  // listed (see below).
  fs::create_symlink(at("Full/project.json"), at("Linked file/project.json"));

  const auto list = list_projects(root);
  ASSERT_TRUE(list.ok()) << list.error();
  // Full comes first because 1700000000000 is greater than 5.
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
  // Only an exact integer within int64 is taken. `9223372036854775808` is one past the int64
  // maximum and lists as 0, while `-1` is kept.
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
    // Thirty ties at 1000 join `older` and `also older`, so 32 entries share one value.
    write_file("tie " + std::to_string(n) + "/project.json",
               R"({"format":"tramelot","project":{"id":"id","updatedAt":1000}})");
  }
  for (const auto& c : cases) {
    std::string project = R"({"id":"id"})";
    // Without a value the `updatedAt` key is left out entirely.
    if (c.updated_at) project = std::string(R"({"id":"id","updatedAt":)") + c.updated_at + "}";
    write_file(std::string(c.slug) + "/project.json",
               R"({"format":"tramelot","project":)" + project + "}");
  }
  const auto list = list_projects(root);
  ASSERT_TRUE(list.ok());

  // Expected: by updatedAt descending, ties in the order the file system lists the folders.
  std::vector<std::pair<std::int64_t, std::string>> expected;
  // Collects the entries in directory order, then `stable_sort` by value, descending, gives the
  // required order: `recent` at 4000 first, then the 32 entries at 1000 in directory order, then 0
  // and -1.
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
  // The folder link is followed and listed under the link's own name.
  fs::create_directory_symlink(at("elsewhere/Real"), at("Link"));
  const auto list = list_projects(root);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(slugs(list.value()), std::vector<std::string>{"Link"});
  // Later keys replace earlier ones: the id becomes `b`, and the last `nodes` is empty, so it
  // counts 0.
  EXPECT_EQ(list.value()[0].id, "b");
  EXPECT_EQ(list.value()[0].node_count, 0u);
}

// `name` is a whole member with its trailing comma, or empty to leave the name out.
// `project_text("id0", "\"name\":\"N0\",")` gives a project
// `{"id":"id0","name":"N0","updatedAt":1}`.
std::string project_text(const std::string& id, const std::string& name, int updated_at = 1) {
  return R"({"format":"tramelot","project":{"id":")" + id + R"(",)" + name + R"("updatedAt":)" +
         std::to_string(updated_at) + "}}";
}

// Sorted, because every project here has updatedAt 1 and the listing order among them is not
// fixed.
std::vector<std::string> names(const std::vector<ProjectSummary>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.slug + "=" + s.name);
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ListProjects, ReadsAgainOnlyTheFilesThatChanged) {
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    // P2 has no name, so it is listed as `P2=P2`.
    const std::string name = i == 2 ? "" : R"("name":"N)" + n + R"(",)";
    ASSERT_TRUE(write_project(root, "P" + n, project_text("id" + n, name)).ok());
  }
  // A file changed within the last second is always read again: let these settle.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const auto first = list_projects(root);
  // The read count after the first full listing. A second listing of unchanged files must add
  // nothing to it.
  const std::uint64_t after_first = project_files_read();
  EXPECT_EQ(names(first.value()),
            (std::vector<std::string>{"P0=N0", "P1=N1", "P2=P2", "P3=N3", "P4=N4"}));
  EXPECT_EQ(names(list_projects(root).value()), names(first.value()));
  EXPECT_EQ(project_files_read(), after_first) << "unchanged files were read again";

  // A save (a new file by rename), an edit in place of the same size, a renamed folder (the same
  // file: its summary follows the new slug) and a deleted project.
  ASSERT_TRUE(write_project(root, "P0", project_text("id0", R"("name":"M0",)")).ok());
  // The same length as the old text, so the file's size alone cannot show the change.
  write_file("P1/project.json", project_text("id1", R"("name":"X1",)"));
  // The same file under a new folder: it is not read again, and its summary takes the new slug.
  ASSERT_EQ(rename_project(root, "P2", "R2").value(), "R2");
  ASSERT_TRUE(delete_project(root, "P3").ok());
  EXPECT_EQ(names(list_projects(root).value()),
            (std::vector<std::string>{"P0=M0", "P1=X1", "P4=N4", "R2=R2"}));
  // Only P0 and P1 were read again. R2 came from the cache, and P3 is gone.
  EXPECT_EQ(project_files_read(), after_first + 2);
  // Those two changed just now, so their times may not tell the next change yet.
  list_projects(root);
  // The two files changed moments ago are read once more, so the count rises by 2 to 4.
  EXPECT_EQ(project_files_read(), after_first + 4);

  forget_listed_projects();
  list_projects(root);
  // After the cache is emptied, all four remaining files are read: 4 more, 8 in total.
  EXPECT_EQ(project_files_read(), after_first + 8);
}

// Commands run on a pool of threads: listings and saves at the same time never lose a project
// (a save replaces the file in one step) and never mix two projects' summaries.
TEST_F(ListProjects, ListsOnSeveralThreadsWhileProjectsAreSaved) {
  constexpr int kProjects = 12;
  auto slug = [](int p) {
    std::string s = "P";
    return s.append(std::to_string(p));
  };
  auto text = [](int p, int version) {
    return project_text("id" + std::to_string(p), R"("name":"N)" + std::to_string(p) + R"(",)",
                        version);
  };
  for (int p = 0; p < kProjects; ++p) {
    ASSERT_TRUE(write_project(root, slug(p), text(p, 0)).ok());
  }
  std::atomic<bool> saving{true};
  std::thread saver([&] {
    for (int version = 1; version <= 60; ++version) {
      // `version % 12` cycles through the projects five times. Every 20 saves the cache is
      // emptied, so listers also read from scratch while saves go on.
      const int p = version % kProjects;
      EXPECT_TRUE(write_project(root, slug(p), text(p, version)).ok());
      if (version % 20 == 0) forget_listed_projects();
    }
    saving = false;
  });
  std::vector<std::thread> listers;
  for (int t = 0; t < 3; ++t) {
    listers.emplace_back([&] {
      do {
        const auto list = list_projects(root);
        ASSERT_TRUE(list.ok());
        // Always 12: no listing misses a project while its file is being replaced.
        ASSERT_EQ(list.value().size(), std::size_t{kProjects});
        for (const auto& s : list.value()) {
          // id "id<n>", slug "P<n>", name "N<n>"
          EXPECT_EQ(s.slug.substr(1), s.id.substr(2));
          EXPECT_EQ(s.name.substr(1), s.id.substr(2));
        }
      } while (saving);
    });
  }
  saver.join();
  for (auto& lister : listers) lister.join();
}

// A project whose file the page reads must be listed, or it vanishes from the home screen: a
// note copied from a classmate's file with a lone surrogate, a number JSON.parse makes Infinity,
// or nesting deeper than simdjson's 1,024 levels once hid the whole project.
TEST_F(ListProjects, ListsEveryFileThePageReadsAndNothingItRefuses) {
  // 200000 levels of nesting, far beyond simdjson's limit, built twice into `nodes`.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  struct Case {
    const char* slug;
    std::string text;
    const char* id;  // nullptr: not listed
    const char* name = nullptr;
    std::int64_t updated_at = 0;
    std::uint64_t node_count = 0;
  };
  // Wraps a project object and any trailing members in the outer object with the format marker.
  const auto file = [](const std::string& project, const std::string& rest = "") {
    return R"({"format":"tramelot","project":)" + project + rest + "}";
  };
  // Files that are valid JSON are listed even with lone surrogates, huge numbers or deep nesting,
  // with updatedAt 0 unless it is a fitting integer. Rows with a null id are malformed as a whole
  // and must not be listed.
  const Case cases[] = {
      {"lone high", file(R"({"id":"a","name":"x\ud83dy"})", R"(,"nodes":[{"text":"\ud83d"}])"), "a",
       "x\xEF\xBF\xBDy", 0, 1},
      {"lone low and pair", file(R"({"id":"\udc00\ud83d\ude00","name":"\ud800\u0041"})"),
       "\xEF\xBF\xBD\xF0\x9F\x98\x80",
       "\xEF\xBF\xBD"
       "A",
       0, 0},
      {"huge numbers", file(R"({"id":"b","updatedAt":1e400})", R"(,"nodes":[-1E+400,1e-400])"), "b",
       "huge numbers", 0, 2},
      {"deep", file(R"({"id":"c","updatedAt":7})", R"(,"nodes":[)" + deep + "," + deep + "]"), "c",
       "deep", 7, 2},
      {"deep objects",
       file(R"({"id":"d","x":)" +
            [] {
              std::string s;
              for (int i = 0; i < 5000; ++i) s += R"({"k":)";
              return s + "1" + std::string(5000, '}') + "}";
            }()),
       "d", "deep objects", 0, 0},
      {"later keys win",
       file(R"({"id":"e","id":"f","updatedAt":1e999,"updatedAt":3})",
            R"(,"nodes":[[[1]]],"nodes":[1e400],"x":"\ud800")"),
       "f", "later keys win", 3, 1},
      // Refused by JSON.parse too, however deep or lone.
      {"unclosed deep", file(R"({"id":"g"})", R"(,"x":)" + std::string(3000, '[')), nullptr},
      {"bad escape", file(R"({"id":"h"})", R"(,"x":"\ud83","y":1e400)"), nullptr},
      {"leading zero", file(R"({"id":"i"})", R"(,"x":01,"y":1e400)"), nullptr},
      {"trailing text", file(R"({"id":"j","n":1e400})") + "x", nullptr},
      {"mismatched",
       file(R"({"id":"k"})", R"(,"x":[)" + std::string(2000, '[') + std::string(2000, ']') + "}"),
       nullptr},
      {"no id", file(R"({"name":"\ud800","updatedAt":1e400})"), nullptr},
      {"raw control",
       file(R"({"id":"l","x":"a)"
            "\x01"
            R"(b","y":1e400})"),
       nullptr},
  };
  // Each case in its own folder. Then a single listing is searched by slug.
  for (const auto& c : cases) write_file(std::string(c.slug) + "/project.json", c.text);
  const auto list = list_projects(root);
  ASSERT_TRUE(list.ok());
  for (const auto& c : cases) {
    const auto found = std::find_if(list.value().begin(), list.value().end(),
                                    [&](const ProjectSummary& s) { return s.slug == c.slug; });
    // A null id means the project must be missing from the listing.
    if (!c.id) {
      EXPECT_EQ(found, list.value().end()) << c.slug;
      continue;
    }
    ASSERT_NE(found, list.value().end()) << c.slug;
    EXPECT_EQ(found->id, c.id) << c.slug;
    EXPECT_EQ(found->name, c.name) << c.slug;
    EXPECT_EQ(found->updated_at, c.updated_at) << c.slug;
    EXPECT_EQ(found->node_count, c.node_count) << c.slug;
  }
}

// The second reader agrees with simdjson on every file both can read.
TEST_F(ListProjects, TheSecondReaderAgreesWithSimdjson) {
  // The first texts are readable with a variety of shapes, limits and repeated keys. From `} [`
  // onward each one breaks JSON in a single way, down to an array, a bare string and empty text.
  const char* texts[] = {
      R"({"format":"tramelot","version":1,"project":{"id":"p","name":"N","updatedAt":17},)"
      R"("documents":[{"a":[1,2,{"b":null}]},{}],"nodes":[true,false,null,"\"\\\/\b\f\n\r\t",-0,)"
      R"(0.5e-3,12E+2],"edges":{}})",
      " \t\r\n{\"format\" : \"tramelot\" , \"project\" : {\"id\":\"\\u00e9\\ud83d\\ude00\", "
      "\"name\":\"caf\xC3\xA9\"} } \n",
      R"({"format":"tramelot","project":{"id":"p","updatedAt":-9223372036854775808}})",
      R"({"format":"tramelot","project":{"id":"p","updatedAt":9223372036854775807}})",
      R"({"format":"tramelot","project":{"id":"p","updatedAt":9223372036854775808}})",
      R"({"format":"tramelot","project":{"id":"p","name":null,"updatedAt":"1"}})",
      R"({"format":"tramelot","project":{"id":"p"},"project":[]})",
      R"({"format":"tramelot","format":1,"project":{"id":"p"}})",
      R"({"format":"tramelot","project":{"id":"p"},"nodes":[],"documents":[[],[],[]]})",
      R"({"format":"tramelot","project":{"id":"p"}} [)",
      R"({"format":"tramelot","project":{"id":"p",}})",
      R"({"format":"tramelot","project":{"id":"p"},"nodes":[1,]})",
      R"({"format":"tramelot","project":{"id":"p"},"nodes":[.5]})",
      R"({"format":"tramelot","project":{"id":"p"},"nodes":[1.]})",
      R"({"format":"tramelot","project":{"id":"p"},"nodes":[+1]})",
      R"({"format":"tramelot","project":{"id":"p"},"nodes":[tru]})",
      R"({"format":"tramelot","project":{"id":"p"},"nodes":["\x"]})",
      R"({"format":"tramelot","project":{"id":"p"},"nodes":[1 2]})",
      R"({"format":"tramelot","project":{"id":"p"} "nodes":[]})",
      R"({"format":"tramelot","project":{"id":"p"},"nodes":[{"a" 1}]})",
      "[]",
      "\"tramelot\"",
      "",
  };
  // One parser reused for every text.
  simdjson::dom::parser parser;
  for (const char* text : texts) {
    const auto scanned = scan_project_file(text);
    // `read_project_file` takes a padded view: `prepare` reserves room for the text, which is
    // copied in and then sized.
    json::PaddedBuffer buffer;
    const std::string_view view(text);
    std::memcpy(buffer.prepare(view.size()), view.data(), view.size());
    buffer.set_size(view.size());
    const auto read = read_project_file(parser, buffer.view());
    // Both must accept or both refuse. When they accept, all five fields must match.
    ASSERT_EQ(scanned.has_value(), read.has_value()) << text;
    if (!read) continue;
    EXPECT_EQ(scanned->id, read->id) << text;
    EXPECT_EQ(scanned->name, read->name) << text;
    EXPECT_EQ(scanned->updated_at, read->updated_at) << text;
    EXPECT_EQ(scanned->doc_count, read->doc_count) << text;
    EXPECT_EQ(scanned->node_count, read->node_count) << text;
  }
}

TEST_F(ListProjects, ReportsAMissingProjectsFolder) {
  // A missing projects folder is an error that carries the system's text, not an empty list.
  EXPECT_EQ(list_projects(root).error(),
            "Impossibile leggere la cartella dei progetti: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tramelot::projects
