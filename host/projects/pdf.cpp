#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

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

// A hidden file in the pdf folder holding the bytes until they get their name; removed unless
// named.
class TempFile {
 public:
  explicit TempFile(int dir_fd) : dir_fd_(dir_fd) {}
  ~TempFile() {
    if (!name_.empty()) ::unlinkat(dir_fd_, name_.c_str(), 0);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates the file and writes all of `bytes` to disk. Gives the failure's detail.
  std::optional<std::string> write(std::span<const std::uint8_t> bytes) {
    Fd fd;
    for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
      static std::atomic<unsigned> counter{0};
      char name[48];
      std::snprintf(name, sizeof name, ".scrittura-%ld-%u.tmp", static_cast<long>(::getpid()),
                    counter.fetch_add(1));
      fd.reset(::openat(dir_fd_, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (fd.get() >= 0)
        name_ = name;
      else if (errno != EEXIST)
        return os_detail(errno);
    }
    if (fd.get() < 0) return os_detail(EEXIST);
    int e = write_all(fd.get(), bytes.data(), bytes.size());
    if (e == 0 && ::fsync(fd.get()) != 0) e = errno;
    if (::close(fd.release()) != 0 && e == 0) e = errno;
    return e == 0 ? std::nullopt : std::optional(os_detail(e));
  }

  // Gives the file the name `name` unless that name exists: 0, EEXIST, or another errno. A
  // linked name leaves the temporary one to the destructor.
  int name_as(const std::string& name) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(dir_fd_, name_.c_str(), dir_fd_, name.c_str(), RENAME_NOREPLACE) == 0) {
      name_.clear();
      return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // Without an exclusive rename: a second link fails on an existing name as well.
    if (::linkat(dir_fd_, name_.c_str(), dir_fd_, name.c_str(), 0) == 0) return 0;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
    // A file system with neither (some network mounts): test, then rename.
    struct stat st {};
    if (::fstatat(dir_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (::renameat(dir_fd_, name_.c_str(), dir_fd_, name.c_str()) != 0) return errno;
    name_.clear();
    return 0;
  }

 private:
  int dir_fd_;
  std::string name_;
};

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
  // The bytes go to a temporary file first and reach their name only whole: a write that fails
  // halfway (a full disk) leaves no partial PDF in the folder. They are on disk before the page
  // records the file in project.json, so that after a power cut it never names a partial PDF.
  TempFile tmp(pdf_folder.get());
  if (auto failure = tmp.write(bytes)) return Failure{"PDF non scritto: " + *failure};
  for (int n = 1; n <= kMaxCandidates; ++n) {
    const std::string candidate = candidate_name(slug_of_name, n, ".pdf");
    auto path = checked_join(pdf_path, candidate);
    if (!path.ok()) return Failure{path.error()};
    // Giving the file its name tests the name in the same step: it never replaces a file or
    // follows a link.
    const int e = tmp.name_as(candidate);
    if (e == EEXIST) continue;
    if (e != 0) return Failure{"PDF non scritto: " + os_detail(e)};
    // Recognised text left by an earlier PDF of this name belongs to other bytes.
    ::unlinkat(pdf_folder.get(), (candidate + ".ocr.json").c_str(), 0);
    // Best effort: the file exists and is complete either way.
    sync_folder(pdf_folder.get());
    return candidate;
  }
  return Failure{"Troppi PDF con lo stesso nome"};
}

}  // namespace tramelot::projects
