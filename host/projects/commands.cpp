#include "projects/commands.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>

#include "json/reader.h"
#include "projects/files.h"
#include "projects/names.h"
#include "projects/os_error.h"
#include "projects/slug.h"

namespace fs = std::filesystem;

namespace tramelot::projects {

namespace {

constexpr const char* kTmpName = "project.json.tmp";
constexpr const char* kFileName = "project.json";

// Renames `from` to `to` only when `to` does not exist. Where the system can, the test and the
// rename are one step, so a folder that appears meanwhile is never replaced (a plain rename
// silently replaces an empty folder).
int rename_no_replace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// All writes of one project share project.json.tmp. The page keeps them in order, but commands
// may run on several threads: two writes of the same folder at once would take each other's
// temporary file, so they wait for each other here.
std::mutex& write_lock(const fs::path& folder) {
  static std::array<std::mutex, 16> locks;
  return locks[std::hash<std::string>{}(folder.native()) % locks.size()];
}

// Writes `json` to a new project.json.tmp in the opened folder. The old temporary file is
// removed first and the new one created exclusively without following links, so a link planted
// under that name can never lead the write to another file.
std::optional<std::string> write_tmp(int dir_fd, std::string_view json) {
  if (::unlinkat(dir_fd, kTmpName, 0) != 0 && errno != ENOENT) return os_detail(errno);
  Fd fd(::openat(dir_fd, kTmpName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) return os_detail(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return os_detail(errno);
  if (!S_ISREG(st.st_mode)) return kNotRegularFile;
  // The data must be on disk before the rename makes it the project file, or a power cut could
  // leave an empty or partial project.json behind the new name.
  int e = write_all(fd.get(), json.data(), json.size());
  if (e == 0 && ::fsync(fd.get()) != 0) e = errno;
  if (::close(fd.release()) != 0 && e == 0) e = errno;
  if (e != 0) return os_detail(e);
  return std::nullopt;
}

}  // namespace

Result<std::string> create_project(std::string_view root_text, std::string_view name) {
  auto checked = checked_root(root_text);
  if (!checked.ok()) return Failure{checked.error()};
  const fs::path& root = checked.value();
  const std::string slug = slug_from_name(name);
  // Refuse a projects folder holding ".." before creating any part of it.
  if (auto first = checked_join(root, candidate_name(slug, 1)); !first.ok()) {
    return Failure{first.error()};
  }
  std::vector<fs::path> made;
  if (int e = make_folders(root, &made); e != 0) {
    return Failure{"Impossibile creare la cartella dei progetti: " + os_detail(e)};
  }
  for (int n = 1; n <= kMaxCandidates; ++n) {
    const std::string candidate = candidate_name(slug, n);
    auto folder = checked_join(root, candidate);
    if (!folder.ok()) return Failure{folder.error()};
    // mkdir both tests and takes the name, so two writers never get the same folder.
    if (::mkdir(folder.value().c_str(), 0777) != 0) {
      if (errno == EEXIST) continue;
      return Failure{"Impossibile creare il progetto: " + os_detail(errno)};
    }
    made.push_back(folder.value());
    const int pdf_error = ::mkdir((folder.value() / "pdf").c_str(), 0777) == 0 ? 0 : errno;
    if (pdf_error == 0) made.push_back(folder.value() / "pdf");
    // The new entries reach the disk, so the folder the page is told about survives a crash.
    sync_parents(made);
    if (pdf_error != 0)
      return Failure{"Impossibile creare la cartella pdf: " + os_detail(pdf_error)};
    return candidate;
  }
  return Failure{"Troppi progetti con lo stesso nome"};
}

Result<std::string> read_project(std::string_view root, std::string_view slug) {
  auto base = checked_root(root, {slug});
  if (!base.ok()) return Failure{base.error()};
  auto folder = checked_join(base.value(), slug);
  if (!folder.ok()) return Failure{folder.error()};
  std::string text;
  const std::string prefix = "Impossibile leggere il progetto " + std::string(slug) + ": ";
  const fs::path path = folder.value() / kFileName;
  if (auto failure = read_regular_file(AT_FDCWD, path.c_str(), kMaxProjectFileBytes, text)) {
    return Failure{prefix + *failure};
  }
  if (!json::is_valid_utf8(text)) return Failure{prefix + kNotUtf8};
  return text;
}

Result<Done> write_project(std::string_view root, std::string_view slug, std::string_view json) {
  auto base = checked_root(root, {slug});
  if (!base.ok()) return Failure{base.error()};
  auto checked = checked_join(base.value(), slug);
  if (!checked.ok()) return Failure{checked.error()};
  const fs::path& folder = checked.value();
  std::vector<fs::path> made;
  if (int e = make_folders(folder, &made); e != 0) {
    return Failure{"Cartella del progetto non creata: " + os_detail(e)};
  }
  sync_parents(made);
  // The project folder itself may be a link (a project kept on another drive); every step below
  // works inside the folder it leads to, by its descriptor.
  Fd dir;
  if (auto failure = open_folder(AT_FDCWD, folder.c_str(), true, dir)) {
    return Failure{"Cartella del progetto non creata: " + *failure};
  }
  std::lock_guard lock(write_lock(folder));
  if (auto failure = write_tmp(dir.get(), json)) {
    return Failure{"Scrittura non riuscita: " + *failure};
  }
  if (::renameat(dir.get(), kTmpName, dir.get(), kFileName) != 0) {
    const int e = errno;
    ::unlinkat(dir.get(), kTmpName, 0);
    return Failure{"Salvataggio non riuscito: " + os_detail(e)};
  }
  // The rename must reach the disk too, or the old text could come back after a crash. If the
  // folder cannot be synced the file was still replaced: that is not a failed save.
  sync_folder(dir.get());
  return Done{};
}

Result<Done> delete_project(std::string_view root, std::string_view slug) {
  auto base = checked_root(root, {slug});
  if (!base.ok()) return Failure{base.error()};
  auto folder = checked_join(base.value(), slug);
  if (!folder.ok()) return Failure{folder.error()};
  struct stat target {};
  // A name that cannot be queried, a dangling link included, counts as already gone.
  if (::stat(folder.value().c_str(), &target) != 0) return Done{};
  if (!S_ISDIR(target.st_mode))
    return Failure{std::string("Progetto non eliminato: ") + kNotAFolder};
  std::error_code error;
  // remove_all deletes a link itself, never what it points to: a project folder that is a link
  // loses the link only, and links inside the folder lose nothing outside it.
  fs::remove_all(folder.value(), error);
  if (error) return Failure{"Progetto non eliminato: " + os_detail(error)};
  return Done{};
}

Result<std::string> rename_project(std::string_view root_text, std::string_view slug,
                                   std::string_view name) {
  auto base = checked_root(root_text, {slug});
  if (!base.ok()) return Failure{base.error()};
  const fs::path& root = base.value();
  auto from = checked_join(root, slug);
  if (!from.ok()) return Failure{from.error()};
  const std::string new_slug = slug_from_name(name);
  if (new_slug == slug) return std::string(slug);
  // Only project folders are renamed; a loose file of that name keeps it.
  struct stat st {};
  if (::stat(from.value().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string(slug);
  for (int n = 1; n <= kMaxCandidates; ++n) {
    const std::string candidate = candidate_name(new_slug, n);
    auto to = checked_join(root, candidate);
    if (!to.ok()) return Failure{to.error()};
    // lstat: a dangling link takes a name too.
    if (::lstat(to.value().c_str(), &st) == 0) continue;
    // Best effort: a refused rename (a file held open, a name taken meanwhile) keeps the slug.
    if (rename_no_replace(from.value(), to.value()) != 0) return std::string(slug);
    if (Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.get() >= 0) {
      sync_folder(dir.get());
    }
    return candidate;
  }
  return std::string(slug);
}

}  // namespace tramelot::projects
