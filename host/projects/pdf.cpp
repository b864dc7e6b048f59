#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "projects/commands.h"
#include "projects/files.h"
#include "projects/names.h"
#include "projects/os_error.h"
#include "projects/slug.h"

namespace fs = std::filesystem;

namespace tramelot::projects {

namespace {

std::string_view strip_suffixes(std::string_view name, std::string_view suffix) {
  while (name.ends_with(suffix)) name.remove_suffix(suffix.size());
  return name;
}

}  // namespace

Result<std::vector<std::uint8_t>> read_pdf(std::string_view root, std::string_view slug,
                                           std::string_view file) {
  auto base = checked_root(root, {slug, file});
  if (!base.ok()) return Failure{base.error()};
  auto folder = checked_join(base.value(), slug);
  if (!folder.ok()) return Failure{folder.error()};
  auto path = checked_join(folder.value() / "pdf", file);
  if (!path.ok()) return Failure{path.error()};
  const std::string prefix = "Impossibile leggere il PDF " + std::string(file) + ": ";
  // The pdf folder is opened without following a link, and the file inside it by name, so
  // neither can lead the read out of the project.
  Fd pdf_folder;
  if (auto failure = open_folder(AT_FDCWD, (folder.value() / "pdf").c_str(), false, pdf_folder)) {
    return Failure{prefix + *failure};
  }
  std::vector<std::uint8_t> bytes;
  const std::string name(file);
  if (auto failure = read_regular_file(pdf_folder.get(), name.c_str(), kMaxPdfBytes, bytes)) {
    return Failure{prefix + *failure};
  }
  return bytes;
}

Result<std::string> write_pdf(std::string_view root, std::string_view slug, std::string_view name,
                              std::span<const std::uint8_t> bytes) {
  auto base = checked_root(root, {slug});
  if (!base.ok()) return Failure{base.error()};
  auto folder = checked_join(base.value(), slug);
  if (!folder.ok()) return Failure{folder.error()};
  const fs::path pdf_path = folder.value() / "pdf";
  std::vector<fs::path> made;
  if (int e = make_folders(pdf_path, &made); e != 0) {
    return Failure{"Cartella pdf non creata: " + os_detail(e)};
  }
  sync_parents(made);
  Fd pdf_folder;
  if (auto failure = open_folder(AT_FDCWD, pdf_path.c_str(), false, pdf_folder)) {
    return Failure{"Cartella pdf non creata: " + *failure};
  }
  // Only the all-lower and all-upper extensions are taken off; "x.Pdf" keeps its ".Pdf".
  const std::string slug_of_name =
      slug_from_name(strip_suffixes(strip_suffixes(name, ".pdf"), ".PDF"));
  for (int n = 1; n <= kMaxCandidates; ++n) {
    const std::string candidate = candidate_name(slug_of_name, n, ".pdf");
    auto path = checked_join(pdf_path, candidate);
    if (!path.ok()) return Failure{path.error()};
    // O_EXCL: creating the file is the test of its name; it never opens an existing file or
    // follows a link.
    Fd fd(::openat(pdf_folder.get(), candidate.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      return Failure{"PDF non scritto: " + os_detail(errno)};
    }
    // The bytes reach the disk before the page records the file in project.json, so that after
    // a power cut project.json never names an empty or missing PDF.
    int e = write_all(fd.get(), bytes.data(), bytes.size());
    if (e == 0 && ::fsync(fd.get()) != 0) e = errno;
    if (::close(fd.release()) != 0 && e == 0) e = errno;
    if (e != 0) return Failure{"PDF non scritto: " + os_detail(e)};
    // Best effort: the file exists and is complete either way.
    sync_folder(pdf_folder.get());
    return candidate;
  }
  return Failure{"Troppi PDF con lo stesso nome"};
}

}  // namespace tramelot::projects
