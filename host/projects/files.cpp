#include "projects/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "json/reader.h"
#include "projects/os_error.h"

namespace tramelot::projects {

namespace {

// Room for `size` bytes in `out`, keeping the first `keep`.
char* room(std::string& out, std::size_t size, std::size_t) {
  out.resize(size);
  return out.data();
}
char* room(std::vector<std::uint8_t>& out, std::size_t size, std::size_t) {
  out.resize(size);
  return reinterpret_cast<char*>(out.data());
}
char* room(json::PaddedBuffer& out, std::size_t size, std::size_t keep) {
  return out.grow(size, keep);
}

void set_length(std::string& out, std::size_t size) { out.resize(size); }
void set_length(std::vector<std::uint8_t>& out, std::size_t size) { out.resize(size); }
void set_length(json::PaddedBuffer& out, std::size_t size) { out.set_size(size); }

// After an open that refused to follow a link, says so in words rather than with the system's
// "Too many levels of symbolic links".
std::string open_failure_detail(int error, int dir_fd, const char* name) {
  struct stat st {};
  if ((error == ELOOP || error == ENOTDIR) &&
      ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    return kSymbolicLink;
  }
  return os_detail(error);
}

}  // namespace

void Fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

std::optional<std::string> open_for_reading(int dir_fd, const char* name, Fd& out) {
  // O_NONBLOCK so that a FIFO placed where a file is expected cannot hang the caller; the
  // type check after opening refuses it anyway.
  out.reset(::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (out.get() < 0) return open_failure_detail(errno, dir_fd, name);
  return std::nullopt;
}

template <typename Bytes>
std::optional<std::string> read_opened_file(int fd, const struct stat& st, std::size_t limit,
                                            Bytes& out) {
  // Checked on the opened file, so nothing can be swapped in between the check and the read.
  if (!S_ISREG(st.st_mode)) return kNotRegularFile;
  const auto expected = static_cast<std::size_t>(st.st_size);
  if (expected > limit) return too_large_detail(limit);
  try {
    // One byte more than the size, so a file that grew meanwhile is noticed and read on, but
    // never past the limit.
    std::size_t capacity = expected + 1;
    char* data = room(out, capacity, 0);
    std::size_t size = 0;
    for (;;) {
      const ssize_t n = ::read(fd, data + size, capacity - size);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        set_length(out, 0);
        return os_detail(error);
      }
      if (n == 0) break;
      size += static_cast<std::size_t>(n);
      if (size < capacity) continue;
      if (size > limit) {
        set_length(out, 0);
        return too_large_detail(limit);
      }
      capacity = std::min(capacity * 2, limit + 1);
      data = room(out, capacity, size);
    }
    set_length(out, size);
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    set_length(out, 0);
    return os_detail(ENOMEM);
  } catch (const std::length_error&) {
    set_length(out, 0);
    return os_detail(ENOMEM);
  }
}

template <typename Bytes>
std::optional<std::string> read_regular_file(int dir_fd, const char* name, std::size_t limit,
                                             Bytes& out) {
  Fd fd;
  if (auto failure = open_for_reading(dir_fd, name, fd)) return failure;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return os_detail(errno);
  return read_opened_file(fd.get(), st, limit, out);
}

template std::optional<std::string> read_opened_file(int, const struct stat&, std::size_t,
                                                     std::string&);
template std::optional<std::string> read_opened_file(int, const struct stat&, std::size_t,
                                                     std::vector<std::uint8_t>&);
template std::optional<std::string> read_opened_file(int, const struct stat&, std::size_t,
                                                     json::PaddedBuffer&);
template std::optional<std::string> read_regular_file(int, const char*, std::size_t, std::string&);
template std::optional<std::string> read_regular_file(int, const char*, std::size_t,
                                                      std::vector<std::uint8_t>&);

std::optional<std::string> open_folder(int dir_fd, const char* name, bool follow_link, Fd& out) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
  out.reset(::openat(dir_fd, name, flags));
  if (out.get() < 0) return open_failure_detail(errno, dir_fd, name);
  return std::nullopt;
}

int make_folders(const std::filesystem::path& path, std::vector<std::filesystem::path>* made) {
  if (path.empty()) return ENOENT;
  if (::mkdir(path.c_str(), 0777) == 0) {
    if (made) made->push_back(path);
    return 0;
  }
  int error = errno;
  if (error == ENOENT) {
    const auto parent = path.parent_path();
    if (parent == path || parent.empty()) return error;
    if (int e = make_folders(parent, made); e != 0) return e;
    if (::mkdir(path.c_str(), 0777) == 0) {
      if (made) made->push_back(path);
      return 0;
    }
    error = errno;
  }
  struct stat st {};
  if (error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return error;
}

void sync_parents(const std::vector<std::filesystem::path>& made) {
  std::filesystem::path last;
  for (const auto& folder : made) {
    const auto parent = folder.parent_path();
    if (parent == last) continue;
    last = parent;
    Fd fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) sync_folder(fd.get());
  }
}

int write_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int sync_folder(int dir_fd) {
  if (::fsync(dir_fd) != 0) {
    // Some file systems cannot sync a folder at all; there is nothing more to do there.
    return errno == EINVAL ? 0 : errno;
  }
  return 0;
}

}  // namespace tramelot::projects
