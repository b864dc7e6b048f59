#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "projects/commands.h"
#include "temp_root.h"

namespace tramelot::projects {
namespace {

class Names : public TempRoot {};

TEST_F(Names, RefusedEverywhereANameArrives) {
  write_file("Ok/project.json", "{}");
  write_file("Ok/pdf/a.pdf", "%PDF");
  const std::string refused[] = {"",      ".",    "..",  "a/b",
                                 "../Ok", "a\\b", "C:x", std::string("a\0b", 3)};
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
