#include "projects/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace tramelot::projects {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

template <typename Bytes>
int read_whole_file(const std::filesystem::path& path, Bytes& out) {
  // O_NONBLOCK so that a FIFO placed where a file is expected cannot hang the window.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  // One more byte than the size, so a file that grew meanwhile is noticed and read to its end.
  std::size_t capacity = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 4096;
  out.resize(capacity);
  std::size_t size = 0;
  for (;;) {
    if (size == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::read(fd.get(), out.data() + size, out.size() - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
    if (S_ISREG(st.st_mode) && size == static_cast<std::size_t>(st.st_size)) break;
  }
  out.resize(size);
  return 0;
}

template int read_whole_file(const std::filesystem::path&, std::string&);
template int read_whole_file(const std::filesystem::path&, std::vector<std::uint8_t>&);

int make_folders(const std::filesystem::path& path) {
  if (path.empty()) return ENOENT;
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  int error = errno;
  if (error == ENOENT) {
    const auto parent = path.parent_path();
    if (parent == path || parent.empty()) return error;
    if (int e = make_folders(parent); e != 0) return e;
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    error = errno;
  }
  struct stat st {};
  if (error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return error;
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

int sync_folder(const std::filesystem::path& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  if (::fsync(fd.get()) != 0) {
    // Some file systems cannot sync a folder at all; there is nothing more to do there.
    return errno == EINVAL ? 0 : errno;
  }
  return 0;
}

}  // namespace tramelot::projects
