#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "projects/commands.h"
#include "temp_root.h"

namespace fs = std::filesystem;

namespace tramelot::projects {
namespace {

class Pdf : public TempRoot {};

TEST_F(Pdf, NamesAreTakenInTurnFromTheDocumentName) {
  const std::vector<std::uint8_t> bytes = {'%', 'P', 'D', 'F', 0, 255};
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"Dispensa.PDF", "Dispensa.pdf"},
      {"Dispensa.PDF", "Dispensa (2).pdf"},
      {"Dispensa.pdf.pdf", "Dispensa (3).pdf"},
      {"dispensa.Pdf", "dispensa.Pdf.pdf"},
      {"a.pdf.PDF", "a.pdf.pdf"},
      {"a.PDF.pdf", "a.pdf"},
      {".pdf", "progetto.pdf"},
      {"Capitolo 1: Intro?.pdf", "Capitolo 1- Intro-.pdf"},
  };
  for (const auto& c : cases) {
    const auto file = write_pdf(root, "P", c.name, bytes);
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(file.value(), c.file) << c.name;
    EXPECT_EQ(read_pdf(root, "P", file.value()).value(), bytes);
  }
}

TEST_F(Pdf, GivesUpAfter999Candidates) {
  write_file("P/pdf/D.pdf", "");
  for (int n = 2; n <= 999; ++n) write_file("P/pdf/D (" + std::to_string(n) + ").pdf", "");
  EXPECT_EQ(write_pdf(root, "P", "D.pdf", {}).error(), "Troppi PDF con lo stesso nome");
}

TEST_F(Pdf, ReportsFailuresWithTheirDetail) {
  EXPECT_EQ(read_pdf(root, "P", "x.pdf").error(),
            "Impossibile leggere il PDF x.pdf: No such file or directory (os error 2)");
  write_file("Q/pdf", "a file where the folder should be");
  EXPECT_EQ(write_pdf(root, "Q", "x", {}).error(),
            "Cartella pdf non creata: File exists (os error 17)");
}

}  // namespace
}  // namespace tramelot::projects
