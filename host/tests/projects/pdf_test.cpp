/*
 * Exercises write_pdf and read_pdf. It checks how a stored file name is derived from the document
 * name, how clashes get numbered up to a limit, how failures carry the system's detail, and that a
 * write which fails halfway leaves nothing behind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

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
  // Cases run in order against one project, so earlier files occupy names. A second "Dispensa.PDF"
  // becomes "(2)", an empty stem falls back to "progetto", and ':' and '?' become '-'.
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
    // The bytes include 0 and 255, so the round trip must be binary-exact.
    EXPECT_EQ(read_pdf(root, "P", file.value()).value(), bytes);
  }
}

TEST_F(Pdf, GivesUpAfter999Candidates) {
  write_file("P/pdf/D.pdf", "");
  // D.pdf and D (2) through D (999) fill every candidate, so no name is left.
  for (int n = 2; n <= 999; ++n) write_file("P/pdf/D (" + std::to_string(n) + ").pdf", "");
  EXPECT_EQ(write_pdf(root, "P", "D.pdf", {}).error(), "Troppi PDF con lo stesso nome");
}

TEST_F(Pdf, ReportsFailuresWithTheirDetail) {
  EXPECT_EQ(read_pdf(root, "P", "x.pdf").error(),
            "Impossibile leggere il PDF x.pdf: No such file or directory (os error 2)");
  // A plain file named pdf blocks creating the folder, and the error shows EEXIST (17).
  write_file("Q/pdf", "a file where the folder should be");
  EXPECT_EQ(write_pdf(root, "Q", "x", {}).error(),
            "Cartella pdf non creata: File exists (os error 17)");
}

// A write that fails halfway (here: a file size limit, as a full disk would) leaves nothing in the
// pdf folder, neither a partial file under the name nor the temporary file; the next write of
// the same name takes that name whole.
TEST_F(Pdf, AFailedWriteLeavesNoPartialFile) {
  const std::vector<std::uint8_t> bytes(64 * 1024, 'x');
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ is ignored so the oversized write returns EFBIG (27) instead of killing the process.
  // Limits are restored before any assertion so a failure cannot leave them in place.
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto failed = write_pdf(root, "P", "Dispensa.pdf", bytes);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(failed.error(), "PDF non scritto: File too large (os error 27)");
  EXPECT_TRUE(fs::is_empty(at("P/pdf")));

  const auto file = write_pdf(root, "P", "Dispensa.pdf", bytes);
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(file.value(), "Dispensa.pdf");
  EXPECT_EQ(read_pdf(root, "P", "Dispensa.pdf").value(), bytes);
  // A single entry confirms the failed attempt held no name, so no "(2)" was made.
  EXPECT_EQ(std::distance(fs::directory_iterator(at("P/pdf")), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace tramelot::projects
