#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "projects/commands.h"
#include "temp_root.h"

namespace fs = std::filesystem;

namespace tramelot::projects {
namespace {

class Names : public TempRoot {};

TEST_F(Names, RefusedEverywhereANameArrives) {
  write_file("Ok/project.json", "{}");
  write_file("Ok/pdf/a.pdf", "%PDF");
  const std::string refused[] = {"", ".", "..", "a/b", "../Ok", "a\\b", "C:x"};
  for (const std::string& name : refused) {
    const std::string message = "Nome di file o cartella non ammesso: " + name;
    EXPECT_EQ(read_project(root, name).error(), message);
    EXPECT_EQ(write_project(root, name, "{}").error(), message);
    EXPECT_EQ(delete_project(root, name).error(), message);
    EXPECT_EQ(rename_project(root, name, "Nuovo").error(), message);
    EXPECT_EQ(write_pdf(root, name, "x", {}).error(), message);
    EXPECT_EQ(read_pdf(root, name, "a.pdf").error(), message);
    EXPECT_EQ(read_pdf(root, "Ok", name).error(), message);
  }
  // Nothing was touched by any of them.
  EXPECT_EQ(read_file("Ok/project.json"), "{}");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 1);
}

// Every system call stops at a NUL, so a checked name holding one would act on a shorter path:
// "/x/progetti" + NUL + "/P" deletes the projects folder itself. Refused before any call.
TEST_F(Names, PathsWithNulAndRelativeProjectsFoldersAreRefusedByEveryCommand) {
  write_file("Ok/project.json", R"({"format":"tramelot","project":{"id":"i"}})");
  write_file("Ok/pdf/a.pdf", "%PDF");
  const std::string nul(1, '\0');
  const std::string bad_roots[] = {"", "progetti-relativi", "./x", root + nul + "/Ok",
                                   root + "/Ok" + nul};
  for (const std::string& r : bad_roots) {
    const std::string message = "Percorso non ammesso: " + r;
    EXPECT_EQ(list_projects(r).error(), message);
    EXPECT_EQ(create_project(r, "Nuovo").error(), message);
    EXPECT_EQ(read_project(r, "Ok").error(), message);
    EXPECT_EQ(write_project(r, "Ok", "{}").error(), message);
    EXPECT_EQ(delete_project(r, "Ok").error(), message);
    EXPECT_EQ(rename_project(r, "Ok", "Nuovo").error(), message);
    EXPECT_EQ(read_pdf(r, "Ok", "a.pdf").error(), message);
    EXPECT_EQ(write_pdf(r, "Ok", "x", {}).error(), message);
  }
  for (const std::string& name : {"Ok" + nul, "Ok" + nul + "/../..", nul}) {
    const std::string message = "Percorso non ammesso: " + name;
    EXPECT_EQ(read_project(root, name).error(), message);
    EXPECT_EQ(write_project(root, name, "{}").error(), message);
    EXPECT_EQ(delete_project(root, name).error(), message);
    EXPECT_EQ(rename_project(root, name, "Nuovo").error(), message);
    EXPECT_EQ(write_pdf(root, name, "x", {}).error(), message);
    EXPECT_EQ(read_pdf(root, name, "a.pdf").error(), message);
    EXPECT_EQ(read_pdf(root, "Ok", "a.pdf" + name).error(), "Percorso non ammesso: a.pdf" + name);
  }
  EXPECT_EQ(read_file("Ok/project.json"), R"({"format":"tramelot","project":{"id":"i"}})");
  EXPECT_EQ(read_file("Ok/pdf/a.pdf"), "%PDF");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 1);
  // Nothing was made in the working folder either.
  EXPECT_FALSE(std::filesystem::exists("progetti-relativi"));
  EXPECT_FALSE(std::filesystem::exists("Nuovo"));
}

// White space the slug rule trims can leave only dots: such a slug is refused by the name
// check like any other, and nothing is created or renamed.
TEST_F(Names, ASlugOfOnlyDotsIsRefused) {
  fs::create_directories(at("P"));
  EXPECT_EQ(create_project(root, "..\u00a0..").error(), "Nome di file o cartella non ammesso: ..");
  EXPECT_EQ(create_project(root, ".\u00a0.").error(), "Nome di file o cartella non ammesso: .");
  EXPECT_EQ(rename_project(root, "P", "..\u00a0..").error(),
            "Nome di file o cartella non ammesso: ..");
  EXPECT_EQ(write_pdf(root, "P", "..\u00a0..", {}).value(), "...pdf");
  EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 1);
}

TEST_F(Names, ProjectsFolderWithDotDotIsRefusedNamingTheName) {
  const std::string through = root + "/../altrove";
  const std::string message = "Percorso non ammesso: Biologia";
  EXPECT_EQ(create_project(through, "Biologia").error(), message);
  EXPECT_EQ(write_project(through, "Biologia", "{}").error(), message);
  EXPECT_EQ(read_project(through, "Biologia").error(), message);
  EXPECT_EQ(delete_project(through, "Biologia").error(), message);
  EXPECT_EQ(rename_project(through, "Biologia", "Chimica").error(), message);
  EXPECT_EQ(write_pdf(through, "Biologia", "x", {}).error(), message);
  // Refused before anything was created on the way.
  EXPECT_FALSE(std::filesystem::exists(root));
}

}  // namespace
}  // namespace tramelot::projects
