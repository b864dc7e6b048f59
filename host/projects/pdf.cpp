#include <fcntl.h>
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
  auto folder = checked_join(fs::path(std::string(root)), slug);
  if (!folder.ok()) return Failure{folder.error()};
  auto path = checked_join(folder.value() / "pdf", file);
  if (!path.ok()) return Failure{path.error()};
  std::vector<std::uint8_t> bytes;
  if (int e = read_whole_file(path.value(), bytes); e != 0) {
    return Failure{"Impossibile leggere il PDF " + std::string(file) + ": " + os_detail(e)};
  }
  return bytes;
}

Result<std::string> write_pdf(std::string_view root, std::string_view slug, std::string_view name,
                              std::span<const std::uint8_t> bytes) {
  auto folder = checked_join(fs::path(std::string(root)), slug);
  if (!folder.ok()) return Failure{folder.error()};
  const fs::path pdf_folder = folder.value() / "pdf";
  if (int e = make_folders(pdf_folder); e != 0) {
    return Failure{"Cartella pdf non creata: " + os_detail(e)};
  }
  // Only the all-lower and all-upper extensions are taken off; "x.Pdf" keeps its ".Pdf".
  const std::string slug_of_name =
      slug_from_name(strip_suffixes(strip_suffixes(name, ".pdf"), ".PDF"));
  for (int n = 1; n <= kMaxCandidates; ++n) {
    const std::string candidate = candidate_name(slug_of_name, n, ".pdf");
    auto path = checked_join(pdf_folder, candidate);
    if (!path.ok()) return Failure{path.error()};
    // O_EXCL: creating the file is the test of its name.
    const int fd = ::open(path.value().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Failure{"PDF non scritto: " + os_detail(errno)};
    }
    int e = write_all(fd, bytes.data(), bytes.size());
    if (::close(fd) != 0 && e == 0) e = errno;
    if (e != 0) return Failure{"PDF non scritto: " + os_detail(e)};
    return candidate;
  }
  return Failure{"Troppi PDF con lo stesso nome"};
}

}  // namespace tramelot::projects
