// The recognised text of a PDF, kept beside it as pdf/<file>.ocr.json. Its content is the
// page's; the host keeps it whole (written in one step, like project.json), bounded in size,
// and never without its PDF.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>

#include "json/reader.h"
#include "projects/commands.h"
#include "projects/files.h"
#include "projects/names.h"
#include "projects/os_error.h"

namespace fs = std::filesystem;

namespace tramelot::projects {

namespace {

constexpr std::string_view kSuffix = ".ocr.json";
constexpr std::string_view kTmpSuffix = ".ocr.json.tmp";

// The pdf folder of a project and the derived file's name for `file`, checked like every name.
struct Place {
  fs::path pdf_folder;
  std::string name;  // <file>.ocr.json
  std::string tmp;   // <file>.ocr.json.tmp
};

Result<Place> place_of(std::string_view root, std::string_view slug, std::string_view file) {
  auto base = checked_root(root, {slug, file});
  if (!base.ok()) return Failure{base.error()};
  auto folder = checked_join(base.value(), slug);
  if (!folder.ok()) return Failure{folder.error()};
  auto pdf = checked_join(folder.value() / "pdf", file);
  if (!pdf.ok()) return Failure{pdf.error()};
  // Only PDFs have recognised text; anything else would let a name end up beside project.json.
  if (!file.ends_with(".pdf"))
    return Failure{"Nome di file o cartella non ammesso: " + std::string(file)};
  return Place{folder.value() / "pdf", std::string(file) + std::string(kSuffix),
               std::string(file) + std::string(kTmpSuffix)};
}

// Writes of one derived file share its temporary name, so they wait for each other.
std::mutex& write_lock(const Place& place) {
  static std::array<std::mutex, 16> locks;
  return locks[std::hash<std::string>{}((place.pdf_folder / place.name).native()) % locks.size()];
}

// Reads the derived file in the opened pdf folder; nullopt in `text` when there is none.
std::optional<std::string> read_in(int dir_fd, const std::string& name,
                                   std::optional<std::string>& text) {
  Fd fd(::openat(dir_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    return os_detail(errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return os_detail(errno);
  std::string bytes;
  if (auto failure = read_opened_file(fd.get(), st, kMaxOcrFileBytes, bytes)) return failure;
  if (!json::is_valid_utf8(bytes)) return std::string(kNotUtf8);
  text = std::move(bytes);
  return std::nullopt;
}

std::optional<std::string> write_in(int dir_fd, const Place& place, std::string_view json) {
  std::lock_guard lock(write_lock(place));
  const char* tmp = place.tmp.c_str();
  if (::unlinkat(dir_fd, tmp, 0) != 0 && errno != ENOENT) return os_detail(errno);
  Fd fd(::openat(dir_fd, tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) return os_detail(errno);
  int e = write_all(fd.get(), json.data(), json.size());
  if (e == 0 && ::fsync(fd.get()) != 0) e = errno;
  if (::close(fd.release()) != 0 && e == 0) e = errno;
  if (e == 0 && ::renameat(dir_fd, tmp, dir_fd, place.name.c_str()) != 0) e = errno;
  if (e != 0) {
    ::unlinkat(dir_fd, tmp, 0);
    return os_detail(e);
  }
  sync_folder(dir_fd);
  return std::nullopt;
}

Result<Done> write_at(const Place& place, std::string_view file, std::string_view json) {
  const std::string prefix = "Riconoscimento non salvato: ";
  if (json.size() > kMaxOcrFileBytes) return Failure{prefix + too_large_detail(kMaxOcrFileBytes)};
  // No folder is made: a project or a PDF removed meanwhile gets no derived file.
  Fd dir;
  if (auto failure = open_folder(AT_FDCWD, place.pdf_folder.c_str(), false, dir)) {
    return Failure{prefix + *failure};
  }
  const std::string pdf(file);
  struct stat st {};
  if (::fstatat(dir.get(), pdf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
    return Failure{prefix + "il PDF " + pdf + " non c'è più"};
  }
  if (auto failure = write_in(dir.get(), place, json)) return Failure{prefix + *failure};
  return Done{};
}

Result<std::optional<std::string>> read_at(const Place& place, std::string_view file) {
  Fd dir;
  struct stat st {};
  // No pdf folder, no recognised text.
  if (::lstat(place.pdf_folder.c_str(), &st) != 0 && errno == ENOENT) {
    return std::optional<std::string>{};
  }
  const std::string prefix = "Impossibile leggere il riconoscimento di " + std::string(file) + ": ";
  if (auto failure = open_folder(AT_FDCWD, place.pdf_folder.c_str(), false, dir)) {
    return Failure{prefix + *failure};
  }
  std::optional<std::string> text;
  if (auto failure = read_in(dir.get(), place.name, text)) return Failure{prefix + *failure};
  return text;
}

}  // namespace

Result<std::optional<std::string>> read_ocr(std::string_view root, std::string_view slug,
                                            std::string_view file) {
  auto place = place_of(root, slug, file);
  if (!place.ok()) return Failure{place.error()};
  return read_at(place.value(), file);
}

Result<Done> write_ocr(std::string_view root, std::string_view slug, std::string_view file,
                       std::string_view json) {
  auto place = place_of(root, slug, file);
  if (!place.ok()) return Failure{place.error()};
  return write_at(place.value(), file, json);
}

Result<Done> delete_ocr(std::string_view root, std::string_view slug, std::string_view file) {
  auto place = place_of(root, slug, file);
  if (!place.ok()) return Failure{place.error()};
  Fd dir;
  struct stat st {};
  if (::lstat(place.value().pdf_folder.c_str(), &st) != 0 && errno == ENOENT) return Done{};
  if (auto failure = open_folder(AT_FDCWD, place.value().pdf_folder.c_str(), false, dir)) {
    return Failure{"Riconoscimento non eliminato: " + *failure};
  }
  std::lock_guard lock(write_lock(place.value()));
  for (const std::string* name : {&place.value().name, &place.value().tmp}) {
    if (::unlinkat(dir.get(), name->c_str(), 0) != 0 && errno != ENOENT) {
      return Failure{"Riconoscimento non eliminato: " + os_detail(errno)};
    }
  }
  return Done{};
}

Result<bool> copy_ocr(std::string_view root, std::string_view slug, std::string_view file,
                      std::string_view to_slug, std::string_view to_file) {
  auto from = place_of(root, slug, file);
  if (!from.ok()) return Failure{from.error()};
  auto to = place_of(root, to_slug, to_file);
  if (!to.ok()) return Failure{to.error()};
  auto text = read_at(from.value(), file);
  if (!text.ok()) return Failure{text.error()};
  if (!text.value()) return false;
  auto written = write_at(to.value(), to_file, *text.value());
  if (!written.ok()) return Failure{written.error()};
  return true;
}

}  // namespace tramelot::projects
