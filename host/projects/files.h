// Thin POSIX helpers for the commands. A project folder is outside input (it travels through
// sync folders, zip files and e-mail), so files are opened without following a link at their
// last element, checked to be regular files after opening, and read only up to a limit.
// Failures come back as an errno, or as a ready detail text where the refusal is our own.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tramelot::projects {

// The largest files the commands read: a PDF, and a project file (listing included).
inline constexpr std::size_t kMaxPdfBytes = std::size_t{2} << 30;
inline constexpr std::size_t kMaxProjectFileBytes = std::size_t{512} << 20;
// A PDF's recognised text (pdf/<file>.ocr.json): a few hundred kilobytes even for a long scan.
inline constexpr std::size_t kMaxOcrFileBytes = std::size_t{32} << 20;

// Owns a file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1);
  // Hands the descriptor over, for a close whose failure matters.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Opens `name` inside the folder `dir_fd` (or a path, with AT_FDCWD) for reading, never through
// a symbolic link at its last element and never waiting on a FIFO. Gives the failure's detail.
std::optional<std::string> open_for_reading(int dir_fd, const char* name, Fd& out);

// Reads the whole of an opened file into `out` (std::string, std::vector<std::uint8_t> or
// json::PaddedBuffer), refusing anything that is not a regular file or holds more than `limit`
// bytes, also when it grows while being read. `st` is the file's fstat. Gives the failure's
// detail; an allocation failure is one too.
template <typename Bytes>
std::optional<std::string> read_opened_file(int fd, const struct stat& st, std::size_t limit,
                                            Bytes& out);

// open_for_reading, fstat, then read_opened_file.
template <typename Bytes>
std::optional<std::string> read_regular_file(int dir_fd, const char* name, std::size_t limit,
                                             Bytes& out);

// Opens the folder `name` inside `dir_fd`; a symbolic link in its place is refused, or followed
// when `follow_link`. Gives the failure's detail.
std::optional<std::string> open_folder(int dir_fd, const char* name, bool follow_link, Fd& out);

// Creates `path` and its missing parents; succeeds when it already is a folder (links followed).
// Each folder it created is appended to `made`, outermost first.
int make_folders(const std::filesystem::path& path,
                 std::vector<std::filesystem::path>* made = nullptr);

// Makes the creation of the folders in `made` durable by syncing the folder that holds each.
// Best effort: the folders exist either way.
void sync_parents(const std::vector<std::filesystem::path>& made);

// Writes all of `size` bytes, going on after short writes and interruptions.
int write_all(int fd, const void* data, std::size_t size);

// Makes renames and creations inside an opened folder durable.
int sync_folder(int dir_fd);

}  // namespace tramelot::projects
