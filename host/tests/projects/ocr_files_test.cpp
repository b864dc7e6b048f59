// The recognised text kept beside a PDF: whole or not at all, bounded, and never without its PDF.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "projects/commands.h"
#include "projects/dispatch.h"
#include "projects/files.h"
#include "temp_root.h"

namespace fs = std::filesystem;

namespace tramelot::projects {
namespace {

// Each test starts with projects P and Q, each holding one PDF, so every recognised-text call has
// a PDF to sit beside; the projects folder itself exists only because write_file creates it.
class OcrFiles : public TempRoot {
 protected:
  void SetUp() override {
    TempRoot::SetUp();
    write_file("P/pdf/a.pdf", "%PDF-1.4");
    write_file("Q/pdf/b.pdf", "%PDF-1.4");
  }
};

// read_ocr yields an empty optional, not an error, before any text exists. The second write
// replaces the first whole, under the PDF's name plus ".ocr.json". The final check shows a
// successful write leaves no ".tmp" file behind.
TEST_F(OcrFiles, WrittenTextIsReadBackAndReplacedWhole) {
  EXPECT_FALSE(read_ocr(root, "P", "a.pdf").value().has_value()) << "nothing recognised yet";
  ASSERT_TRUE(write_ocr(root, "P", "a.pdf", "{\"v\":1}").ok());
  ASSERT_TRUE(write_ocr(root, "P", "a.pdf", "{\"v\":2,\"testo\":\"perché\"}").ok());
  EXPECT_EQ(read_ocr(root, "P", "a.pdf").value(), "{\"v\":2,\"testo\":\"perché\"}");
  EXPECT_EQ(read_file("P/pdf/a.pdf.ocr.json"), "{\"v\":2,\"testo\":\"perché\"}");
  EXPECT_FALSE(fs::exists(at("P/pdf/a.pdf.ocr.json.tmp")));
}

// A missing PDF in an existing project is named in the message, while a missing project reports
// the system error. In neither case is anything created.
TEST_F(OcrFiles, NothingIsWrittenForAPdfOrProjectThatIsGone) {
  const struct {
    const char* slug;
    const char* file;
    const char* error;
  } cases[] = {
      {"P", "gone.pdf", "Riconoscimento non salvato: il PDF gone.pdf non c'è più"},
      {"Gone", "a.pdf", "Riconoscimento non salvato: No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_ocr(root, c.slug, c.file, "{}").error(), c.error);
  }
  EXPECT_FALSE(fs::exists(at("P/pdf/gone.pdf.ocr.json")));
  EXPECT_FALSE(fs::exists(at("Gone"))) << "no folder is made";
}

TEST_F(OcrFiles, NamesOtherThanAPdfsAreRefused) {
  // Covers a file that is not a PDF, a path climbing out, a nested path and the empty name. Each
  // is refused by all three commands.
  for (const char* file : {"project.json", "../a.pdf", "a.pdf/x.pdf", ""}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(write_ocr(root, "P", file, "{}").ok());
    EXPECT_FALSE(read_ocr(root, "P", file).ok());
    EXPECT_FALSE(delete_ocr(root, "P", file).ok());
  }
  EXPECT_EQ(write_ocr(root, "P", "project.json", "{}").error(),
            "Nome di file o cartella non ammesso: project.json");
}

// The size is checked before any byte is read or written: reading refuses the stored file, and
// writing refuses text one byte over kMaxOcrFileBytes.
TEST_F(OcrFiles, AFileOverTheLimitIsNeverRead) {
  // Sparse: a file that claims 1 GB costs nothing to make.
  write_file("P/pdf/a.pdf.ocr.json", "");
  // truncate grows the empty file to 1 GiB (1 << 30) without writing data.
  ASSERT_EQ(::truncate(at("P/pdf/a.pdf.ocr.json").c_str(), off_t{1} << 30), 0);
  EXPECT_EQ(read_ocr(root, "P", "a.pdf").error(),
            "Impossibile leggere il riconoscimento di a.pdf: il file supera il limite di 32 MB");
  const std::string too_long(kMaxOcrFileBytes + 1, ' ');
  EXPECT_EQ(write_ocr(root, "P", "a.pdf", too_long).error(),
            "Riconoscimento non salvato: il file supera il limite di 32 MB");
  // A link in its place is not followed.
  fs::remove(at("P/pdf/a.pdf.ocr.json"));
  write_file("outside.json", "secret");
  // The link points outside the projects folder; read_ocr must fail rather than return its
  // contents.
  fs::create_symlink(at("outside.json"), at("P/pdf/a.pdf.ocr.json"));
  EXPECT_FALSE(read_ocr(root, "P", "a.pdf").ok());
}

TEST_F(OcrFiles, DeletingAndCopyingFollowThePdf) {
  // copy_ocr returns true when there was text to copy and false when there was none. The target
  // PDF must exist.
  ASSERT_TRUE(write_ocr(root, "P", "a.pdf", "[1]").ok());
  // Duplicated project: the copy lands beside the copied PDF, whatever its name there.
  EXPECT_TRUE(copy_ocr(root, "P", "a.pdf", "Q", "b.pdf").value());
  EXPECT_EQ(read_ocr(root, "Q", "b.pdf").value(), "[1]");
  EXPECT_EQ(copy_ocr(root, "P", "a.pdf", "Q", "none.pdf").error(),
            "Riconoscimento non salvato: il PDF none.pdf non c'è più");

  // delete_ocr also clears a leftover temporary file and leaves the PDF itself in place. Deleting
  // when nothing is stored still succeeds.
  write_file("P/pdf/a.pdf.ocr.json.tmp", "left by a failed write");
  ASSERT_TRUE(delete_ocr(root, "P", "a.pdf").ok());
  EXPECT_FALSE(fs::exists(at("P/pdf/a.pdf.ocr.json")));
  EXPECT_FALSE(fs::exists(at("P/pdf/a.pdf.ocr.json.tmp")));
  EXPECT_TRUE(fs::exists(at("P/pdf/a.pdf")));
  EXPECT_TRUE(delete_ocr(root, "P", "a.pdf").ok()) << "nothing there is fine";
  EXPECT_FALSE(copy_ocr(root, "P", "a.pdf", "Q", "b.pdf").value()) << "nothing to copy";
}

// Writing a PDF whose name matches existing text removes that text, so recognition of other bytes
// is never shown for the new file.
TEST_F(OcrFiles, ANewPdfUnderAnOldNameLeavesNoStaleText) {
  write_file("R/pdf/D.pdf.ocr.json", "{\"of\":\"other bytes\"}");
  const std::vector<std::uint8_t> bytes = {'%'};
  ASSERT_EQ(write_pdf(root, "R", "D", bytes).value(), "D.pdf");
  EXPECT_FALSE(fs::exists(at("R/pdf/D.pdf.ocr.json")));
}

// Through invoke, read_ocr with nothing stored answers JSON null. Once text is stored it returns
// the raw bytes as a binary outcome, unchanged, including multi-byte characters.
TEST_F(OcrFiles, TheBridgeCarriesTextInAndOutAsItIs) {
  const std::string args = "{\"root\":\"" + root + "\",\"slug\":\"P\",\"file\":\"a.pdf\"}";
  Outcome none = invoke("read_ocr", args);
  ASSERT_TRUE(none.ok);
  EXPECT_FALSE(none.binary);
  EXPECT_EQ(none.json, "null");

  const std::string text = "{\"parole\":[\"l’ateneo\"]}";
  const std::span<const std::uint8_t> body(reinterpret_cast<const std::uint8_t*>(text.data()),
                                           text.size());
  ASSERT_TRUE(invoke("write_ocr", args, body).ok);
  Outcome read = invoke("read_ocr", args);
  ASSERT_TRUE(read.ok);
  ASSERT_TRUE(read.binary);
  EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), text);

  Outcome copied = invoke("copy_ocr", "{\"root\":\"" + root +
                                          "\",\"slug\":\"P\",\"file\":\"a.pdf\",\"toSlug\":\"Q\","
                                          "\"toFile\":\"b.pdf\"}");
  ASSERT_TRUE(copied.ok) << copied.error;
  EXPECT_EQ(copied.json, "true");
  // Reusing args, which lack toSlug, shows that missing arguments are reported by name.
  EXPECT_EQ(invoke("copy_ocr", args).error, "copy_ocr: argomento toSlug mancante");
}

}  // namespace
}  // namespace tramelot::projects
