#include "projects/commands.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "json/reader.h"
#include "projects/files.h"
#include "projects/names.h"
#include "projects/os_error.h"
#include "projects/slug.h"

namespace fs = std::filesystem;

namespace tramelot::projects {

namespace {

fs::path as_path(std::string_view text) { return fs::path(std::string(text)); }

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

}  // namespace

Result<std::string> create_project(std::string_view root_text, std::string_view name) {
  const fs::path root = as_path(root_text);
  const std::string slug = slug_from_name(name);
  // Refuse a projects folder holding ".." before creating any part of it.
  if (auto first = checked_join(root, candidate_name(slug, 1)); !first.ok()) {
    return Failure{first.error()};
  }
  if (int e = make_folders(root); e != 0) {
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
    if (::mkdir((folder.value() / "pdf").c_str(), 0777) != 0) {
      return Failure{"Impossibile creare la cartella pdf: " + os_detail(errno)};
    }
    return candidate;
  }
  return Failure{"Troppi progetti con lo stesso nome"};
}

Result<std::string> read_project(std::string_view root, std::string_view slug) {
  auto folder = checked_join(as_path(root), slug);
  if (!folder.ok()) return Failure{folder.error()};
  std::string text;
  const std::string prefix = "Impossibile leggere il progetto " + std::string(slug) + ": ";
  if (int e = read_whole_file(folder.value() / "project.json", text); e != 0) {
    return Failure{prefix + os_detail(e)};
  }
  if (!json::is_valid_utf8(text)) return Failure{prefix + kNotUtf8};
  return text;
}

Result<Done> write_project(std::string_view root, std::string_view slug, std::string_view json) {
  auto checked = checked_join(as_path(root), slug);
  if (!checked.ok()) return Failure{checked.error()};
  const fs::path& folder = checked.value();
  if (int e = make_folders(folder); e != 0) {
    return Failure{"Cartella del progetto non creata: " + os_detail(e)};
  }
  const fs::path tmp = folder / "project.json.tmp";
  const fs::path target = folder / "project.json";

  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Failure{"Scrittura non riuscita: " + os_detail(errno)};
  // The data must be on disk before the rename makes it the project file, or a power cut could
  // leave an empty or partial project.json behind the new name.
  int e = write_all(fd, json.data(), json.size());
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e != 0) return Failure{"Scrittura non riuscita: " + os_detail(e)};

  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    e = errno;
    ::unlink(tmp.c_str());
    return Failure{"Salvataggio non riuscito: " + os_detail(e)};
  }
  // And the rename itself must reach the disk, or the old text could come back after a crash.
  if (e = sync_folder(folder); e != 0) return Failure{"Salvataggio non riuscito: " + os_detail(e)};
  return Done{};
}

Result<Done> delete_project(std::string_view root, std::string_view slug) {
  auto folder = checked_join(as_path(root), slug);
  if (!folder.ok()) return Failure{folder.error()};
  struct stat st {};
  if (::stat(folder.value().c_str(), &st) != 0) return Done{};
  std::error_code error;
  // remove_all deletes a link itself, never what it points to.
  fs::remove_all(folder.value(), error);
  if (error) return Failure{"Progetto non eliminato: " + os_detail(error)};
  return Done{};
}

Result<std::string> rename_project(std::string_view root_text, std::string_view slug,
                                   std::string_view name) {
  const fs::path root = as_path(root_text);
  auto from = checked_join(root, slug);
  if (!from.ok()) return Failure{from.error()};
  const std::string new_slug = slug_from_name(name);
  if (new_slug == slug) return std::string(slug);
  for (int n = 1; n <= kMaxCandidates; ++n) {
    const std::string candidate = candidate_name(new_slug, n);
    auto to = checked_join(root, candidate);
    if (!to.ok()) return Failure{to.error()};
    // lstat: a dangling link takes a name too.
    struct stat st {};
    if (::lstat(to.value().c_str(), &st) == 0) continue;
    // Best effort: a refused rename (a file held open, a name taken meanwhile) keeps the slug.
    if (rename_no_replace(from.value(), to.value()) != 0) return std::string(slug);
    return candidate;
  }
  return std::string(slug);
}

}  // namespace tramelot::projects
