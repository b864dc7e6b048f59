/*
 * Exercises the project commands against a temporary projects root from TempRoot. It covers
 * creating folders under the first free name, renaming, writing project.json through a .tmp file,
 * reading it back as UTF-8, and deleting trees or links. Expected errors are Italian prefixes
 * followed by the system's message and error number, so they pin both the wording and the codes on
 * this platform.
 */
#include "projects/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_root.h"

namespace fs = std::filesystem;

namespace tramelot::projects {
namespace {

class Commands : public TempRoot {};

TEST_F(Commands, CreateTakesTheFirstFreeCandidate) {
  // The name is tried as given, then with (2), (3) and so on. The new folder gets a pdf subfolder.
  EXPECT_EQ(create_project(root, "Biologia").value(), "Biologia");
  EXPECT_EQ(create_project(root, "Biologia").value(), "Biologia (2)");
  EXPECT_TRUE(fs::is_directory(at("Biologia (2)/pdf")));
  // No project file yet: the interface writes it.
  EXPECT_FALSE(fs::exists(at("Biologia/project.json")));

  // An existing Chimica (2) does not matter while the plain name Chimica is free.
  fs::create_directories(at("Chimica (2)"));
  EXPECT_EQ(create_project(root, "Chimica").value(), "Chimica");
  // A loose file takes its name too.
  write_file("Fisica", "");
  // A plain file named Fisica counts as taken, just as a folder would.
  EXPECT_EQ(create_project(root, "Fisica").value(), "Fisica (2)");
}

TEST_F(Commands, CreateGivesUpAfter999Candidates) {
  fs::create_directories(at("X"));
  // With X and X (2) to X (999) all taken, create gives up rather than trying X (1000).
  for (int n = 2; n <= 999; ++n) fs::create_directory(at("X (" + std::to_string(n) + ")"));
  EXPECT_EQ(create_project(root, "X").error(), "Troppi progetti con lo stesso nome");
}

TEST_F(Commands, CreateReportsAProjectsFolderThatIsAFile) {
  // root itself is made a file, so create fails with EEXIST (17) and list fails with ENOTDIR (20).
  fs::create_directories(fs::path(root).parent_path());
  std::ofstream(root) << "x";
  EXPECT_EQ(create_project(root, "A").error(),
            "Impossibile creare la cartella dei progetti: File exists (os error 17)");
  EXPECT_EQ(list_projects(root).error(),
            "Impossibile leggere la cartella dei progetti: Not a directory (os error 20)");
}

TEST_F(Commands, RenameKeepsTheSlugWhenTheNameGivesTheSameOne) {
  write_file("Foo/project.json", "{}");
  // "  Foo..." gives the same slug Foo, so nothing moves and the file is untouched.
  EXPECT_EQ(rename_project(root, "Foo", "  Foo...").value(), "Foo");
  EXPECT_EQ(read_file("Foo/project.json"), "{}");
}

TEST_F(Commands, RenameCountsTheProjectsOwnFolderAsTaken) {
  fs::create_directories(at("Foo"));
  write_file("Foo (2)/project.json", "due");
  // Foo is held by another folder and Foo (2) by the project itself, so the first free candidate
  // is Foo (3). The folder moves there with its contents.
  EXPECT_EQ(rename_project(root, "Foo (2)", "Foo").value(), "Foo (3)");
  EXPECT_EQ(read_file("Foo (3)/project.json"), "due");
  EXPECT_FALSE(fs::exists(at("Foo (2)")));
}

TEST_F(Commands, RenameThatFailsKeepsTheOldSlugWithoutError) {
  // The project folder is gone, so the system refuses the rename.
  fs::create_directories(root);
  // A rename the system refuses still succeeds, returning the old slug.
  EXPECT_EQ(rename_project(root, "Sparito", "Nuovo").value(), "Sparito");
  EXPECT_FALSE(fs::exists(at("Nuovo")));
}

TEST_F(Commands, WriteReplacesTheFileAndReadReturnsItUnchanged) {
  // The content is written byte for byte and is not checked as JSON.
  const std::string text = "{\"nome\": \"perché\"}\n\tnot even checked";
  ASSERT_TRUE(write_project(root, "P", "old").ok());
  ASSERT_TRUE(write_project(root, "P", text).ok());
  EXPECT_EQ(read_project(root, "P").value(), text);
  // After a successful write the temporary file no longer exists.
  EXPECT_FALSE(fs::exists(at("P/project.json.tmp")));
}

TEST_F(Commands, WriteIntoAFolderDeletedMeanwhileRecreatesItWithTheFileOnly) {
  ASSERT_EQ(create_project(root, "P").value(), "P");
  fs::remove_all(at("P"));
  ASSERT_TRUE(write_project(root, "P", "{}").ok());
  std::vector<std::string> entries;
  // Only project.json is recreated, not the pdf folder that create_project had made.
  for (const auto& e : fs::directory_iterator(at("P"))) entries.push_back(e.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"project.json"});
}

TEST_F(Commands, FailedRenameInsideWriteLeavesTheOldFileAndNoTmp) {
  // A non-empty folder named project.json cannot be replaced by a file.
  write_file("P/project.json/keep", "old");
  // Renaming the .tmp file onto a non-empty directory fails with EISDIR. The old content stays and
  // no .tmp is left.
  const auto result = write_project(root, "P", "new");
  EXPECT_EQ(result.error(), "Salvataggio non riuscito: Is a directory (os error 21)");
  EXPECT_EQ(read_file("P/project.json/keep"), "old");
  EXPECT_FALSE(fs::exists(at("P/project.json.tmp")));
}

TEST_F(Commands, WriteThatCannotCreateTheTmpReportsIt) {
  // A directory at project.json.tmp stops the temporary file from being written. Below, a file at
  // Q stops the project folder from being created.
  write_file("P/project.json.tmp/x", "");
  EXPECT_EQ(write_project(root, "P", "new").error(),
            "Scrittura non riuscita: Is a directory (os error 21)");
  write_file("Q", "a file where the folder should be");
  EXPECT_EQ(write_project(root, "Q", "new").error(),
            "Cartella del progetto non creata: File exists (os error 17)");
}

TEST_F(Commands, ReadReportsMissingAndNonUtf8Files) {
  EXPECT_EQ(read_project(root, "Nessuno").error(),
            "Impossibile leggere il progetto Nessuno: No such file or directory (os error 2)");
  // The byte 0xE9 on its own is not valid UTF-8, so the read is refused rather than returning the
  // bytes.
  write_file("Latin1/project.json", "perch\xe9");
  EXPECT_EQ(read_project(root, "Latin1").error(),
            "Impossibile leggere il progetto Latin1: stream did not contain valid UTF-8");
}

TEST_F(Commands, DeleteRemovesTheTreeAndAcceptsAMissingSlug) {
  write_file("P/pdf/a.pdf", "%PDF");
  write_file("P/project.json", "{}");
  ASSERT_TRUE(delete_project(root, "P").ok());
  EXPECT_FALSE(fs::exists(at("P")));
  // Deleting again, or under a root that does not exist, also counts as success.
  EXPECT_TRUE(delete_project(root, "P").ok());
  EXPECT_TRUE(delete_project(root + "/non/esiste", "P").ok());
}

TEST_F(Commands, DeleteRemovesALinkNotWhatItPointsTo) {
  write_file("Vero/project.json", "{}");
  // Link is a directory symlink to Vero. Deleting it must remove only the link and leave Vero's
  // file in place.
  fs::create_directory_symlink(at("Vero"), at("Link"));
  ASSERT_TRUE(delete_project(root, "Link").ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("Link"))));
  EXPECT_EQ(read_file("Vero/project.json"), "{}");
}

}  // namespace
}  // namespace tramelot::projects
