// The bridge's own save: the shapes of its messages, the handles, and writing a chosen file.
#include "app_rules/save_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using tramelot::app::parse_bridge_message;
using tramelot::app::parse_save_handle;
using tramelot::app::parse_save_options;
using tramelot::app::parse_save_write;
using tramelot::app::SaveHandles;
using tramelot::app::write_text_file;

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(SaveMessages, TheBridgeTakesBothOperations) {
  for (const char* op : {"dialog.save", "file.write"}) {
    const auto parsed = parse_bridge_message(std::string(R"({"op":")") + op + R"(","args":{}})");
    ASSERT_TRUE(parsed.value) << parsed.error;
    EXPECT_EQ(parsed.value->op, op);
  }
  EXPECT_FALSE(parse_bridge_message(R"({"op":"file.read","args":{}})").value);
}

TEST(SaveOptions, TakesAFileNameAndRefusesAPath) {
  const auto ok = parse_save_options(R"({"suggestedName":"città_05-03-2027.json","title":null})");
  ASSERT_TRUE(ok.value) << ok.error;
  EXPECT_EQ(ok.value->suggested_name, "città_05-03-2027.json");
  EXPECT_FALSE(ok.value->title);

  const std::pair<const char*, const char*> refused[] = {
      {R"({"suggestedName":"../../.bashrc"})",
       "dialog.save: il nome proposto deve essere un nome di file"},
      {R"({"suggestedName":".."})", "dialog.save: il nome proposto deve essere un nome di file"},
      {R"({"suggestedName":"a\u0000b"})",
       "dialog.save: il nome proposto deve essere un nome di file"},
      {R"({"suggestedName":7})", "dialog.save: suggestedName deve essere un testo"},
      {R"([])", "dialog.save: le opzioni devono essere un oggetto"},
  };
  for (const auto& [args, error] : refused) {
    const auto parsed = parse_save_options(args);
    EXPECT_FALSE(parsed.value) << args;
    EXPECT_EQ(parsed.error, error) << args;
  }
}

TEST(SaveWrite, NeedsAHandleAndATextBothText) {
  const auto ok = parse_save_write(R"({"handle":"ab","text":"{\n  \"format\": \"tramelot\"\n}"})");
  ASSERT_TRUE(ok.value) << ok.error;
  EXPECT_EQ(ok.value->text, "{\n  \"format\": \"tramelot\"\n}");
  const std::pair<const char*, const char*> refused[] = {
      {R"({"text":"x"})", "file.write: manca handle"},
      {R"({"handle":"ab"})", "file.write: serve text oppure base64"},
      {R"({"handle":"ab","text":"x","base64":"eA=="})", "file.write: serve text oppure base64"},
      {R"({"handle":"ab","text":null})", "file.write: text deve essere un testo"},
      {R"({"handle":"ab","base64":"eA="})", "file.write: base64 non valido"},
      {R"({"handle":"ab","base64":"e A="})", "file.write: base64 non valido"},
      {R"({"handle":"ab","base64":"e=A="})", "file.write: base64 non valido"},
  };
  for (const auto& [args, error] : refused) {
    const auto parsed = parse_save_write(args);
    EXPECT_FALSE(parsed.value) << args;
    EXPECT_EQ(parsed.error, error) << args;
  }
}

TEST(SaveWrite, TakesTheBytesOfAnImageAsBase64) {
  // The PNG signature, with a zero byte and bytes above 127 that no text could carry.
  const auto ok = parse_save_write(R"({"handle":"ab","base64":"iVBORw0KGgoA/w=="})");
  ASSERT_TRUE(ok.value) << ok.error;
  EXPECT_EQ(ok.value->text, std::string("\x89PNG\r\n\x1a\n\0\xff", 10));
  const auto empty = parse_save_write(R"({"handle":"ab","base64":""})");
  ASSERT_TRUE(empty.value) << empty.error;
  EXPECT_EQ(empty.value->text, "");
}

TEST(SaveWrite, TakesTheHandleOfABodyWrite) {
  const auto ok = parse_save_handle(R"({"handle":"ab","other":1})");
  ASSERT_TRUE(ok.value) << ok.error;
  EXPECT_EQ(*ok.value, "ab");
  const std::pair<const char*, const char*> refused[] = {
      {R"({})", "write_file: manca handle"},
      {R"({"handle":7})", "write_file: handle deve essere un testo"},
      {R"(["ab"])", "write_file: gli argomenti devono essere un oggetto"},
  };
  for (const auto& [args, error] : refused) {
    const auto parsed = parse_save_handle(args);
    EXPECT_FALSE(parsed.value) << args;
    EXPECT_EQ(parsed.error, error) << args;
  }
}

TEST(SaveOptions, KnowsTheKindsOfFileItOffers) {
  using tramelot::app::SaveKind;
  const std::pair<const char*, SaveKind> kinds[] = {
      {R"({"suggestedName":"a.json"})", SaveKind::project},
      {R"({"kind":"canvas"})", SaveKind::canvas},
      {R"({"kind":"image"})", SaveKind::image},
  };
  for (const auto& [args, kind] : kinds) {
    const auto parsed = parse_save_options(args);
    ASSERT_TRUE(parsed.value) << args;
    EXPECT_EQ(parsed.value->kind, kind) << args;
  }
  EXPECT_EQ(parse_save_options(R"({"kind":"exe"})").error, "dialog.save: kind sconosciuto");
  EXPECT_EQ(tramelot::app::image_type_of("/a/Lavagna.PNG"), "png");
  EXPECT_EQ(tramelot::app::image_type_of("b.svg"), "svg");
  EXPECT_FALSE(tramelot::app::image_type_of("c.png.txt"));
  EXPECT_FALSE(tramelot::app::image_type_of("png"));
}

TEST(SaveHandles, OnlyHandedOutHandlesNameAFile) {
  SaveHandles handles;
  const std::string a = handles.remember("/tmp/a.json");
  const std::string b = handles.remember("/tmp/b.json");
  ASSERT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(handles.path_of(a), "/tmp/a.json");
  EXPECT_EQ(handles.path_of(b), "/tmp/b.json");
  EXPECT_EQ(handles.path_of("/tmp/a.json"), std::nullopt);
  EXPECT_EQ(handles.path_of(""), std::nullopt);
}

class WriteTextFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tramelot-save-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(WriteTextFile, ReplacesTheContentAndLeavesNoTemporaryFile) {
  const fs::path file = dir_ / "progetto_05-03-2027.json";
  std::ofstream(file) << "an older and much longer content than the new one";
  ASSERT_EQ(write_text_file(file.string(), "{\n  \"città\": 1\n}"), std::nullopt);
  EXPECT_EQ(read_file(file), "{\n  \"città\": 1\n}");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A replaced export keeps its mode, and a link the user chose stays a link to the file it leads
// to; a new export follows the umask; a name as long as a name can be still takes its temporary
// file beside it.
TEST_F(WriteTextFile, KeepsModesAndLinksAndTakesTheLongestNames) {
  const auto mode_of = [](const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
  };
  const fs::path kept = dir_ / "privato.json";
  std::ofstream(kept) << "old";
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(write_text_file(kept.string(), "{}"), std::nullopt);
  EXPECT_EQ(mode_of(kept) & 07777, 0600u);

  fs::create_directories(dir_ / "sync");
  const fs::path real = dir_ / "sync" / "vero.json";
  std::ofstream(real) << "old";
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path link = dir_ / "collegamento.json";
  fs::create_symlink("sync/vero.json", link);
  ASSERT_EQ(write_text_file(link.string(), "{\"a\": 1}"), std::nullopt);
  EXPECT_TRUE(S_ISLNK(mode_of(link)));
  EXPECT_EQ(read_file(real), "{\"a\": 1}");
  EXPECT_EQ(mode_of(real) & 07777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "sync"), fs::directory_iterator()), 1);

  const mode_t old_mask = ::umask(027);
  const fs::path fresh = dir_ / std::string(250, 'a').append(".json");
  const auto written = write_text_file(fresh.string(), "{}");
  ::umask(old_mask);
  ASSERT_EQ(written, std::nullopt);
  EXPECT_EQ(read_file(fresh), "{}");
  EXPECT_EQ(mode_of(fresh) & 07777, 0640u);
}

TEST_F(WriteTextFile, AFailureIsAnItalianSentenceAndKeepsThePreviousContent) {
  const auto missing = write_text_file((dir_ / "gone" / "x.json").string(), "{}");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->rfind("impossibile scrivere il file \"x.json\": ", 0), 0u) << *missing;

  const fs::path folder = dir_ / "cartella.json";
  fs::create_directories(folder);
  const auto onto_folder = write_text_file(folder.string(), "{}");
  ASSERT_TRUE(onto_folder);
  EXPECT_TRUE(fs::is_directory(folder));

  if (::geteuid() != 0) {  // root writes anywhere
    const fs::path file = dir_ / "kept.json";
    std::ofstream(file) << "kept";
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(write_text_file(file.string(), "{}"));
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(read_file(file), "kept");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()),
            ::geteuid() != 0 ? 2 : 1);
}

}  // namespace
