#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "json/reader.h"
#include "projects/commands.h"
#include "projects/files.h"
#include "projects/listing.h"
#include "projects/names.h"
#include "projects/os_error.h"

namespace tramelot::projects {

namespace {

// A file is taken as unchanged while all of these are: a save replaces project.json by a rename,
// so it comes with a new inode; an edit in place changes the times; chmod changes ctime.
// File times are coarse (a few milliseconds), so a file replaced twice in one tick, by one of
// the same size that got the freed inode back, could look unchanged: files changed less than a
// second before a listing are read again next time rather than remembered (as git does with its
// "racily clean" entries). The change time cannot be set back by tools, unlike mtime.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static Identity of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  }
  bool operator==(const Identity& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

constexpr std::int64_t kSettledNs = 1'000'000'000;

std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return nanoseconds(t);
}

struct FileKey {
  dev_t device;
  ino_t inode;
  bool operator==(const FileKey&) const = default;
};

struct FileKeyHash {
  std::size_t operator()(const FileKey& k) const {
    return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(k.inode) * 0x9E3779B97F4A7C15u ^
                                      static_cast<std::uint64_t>(k.device));
  }
};

// What was read from one file; `file` is empty for a file that is not a project.
struct Known {
  Identity identity;
  std::shared_ptr<const ProjectFile> file;
};

using KnownFiles = std::unordered_map<FileKey, Known, FileKeyHash>;

// The files the last listing of each projects folder saw. A listing takes a snapshot, reads
// without the lock, and puts back what it saw, so listings may run on several threads at once;
// the worst a race can cost is reading a file again.
class Memory {
 public:
  std::shared_ptr<const KnownFiles> snapshot(const std::string& root) {
    std::lock_guard lock(mutex_);
    auto it = roots_.find(root);
    return it == roots_.end() ? nullptr : it->second;
  }

  void keep(const std::string& root, std::shared_ptr<const KnownFiles> files) {
    std::lock_guard lock(mutex_);
    // A user has one projects folder, a few at most over time: don't hoard the others.
    if (roots_.size() >= kMaxRoots && !roots_.contains(root)) roots_.clear();
    roots_[root] = std::move(files);
  }

  void forget() {
    std::lock_guard lock(mutex_);
    roots_.clear();
  }

 private:
  static constexpr std::size_t kMaxRoots = 4;
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const KnownFiles>> roots_;
};

Memory& memory() {
  static Memory instance;
  return instance;
}

std::atomic<std::uint64_t> files_read{0};

struct Entry {
  std::string slug;
  Identity identity;
  std::shared_ptr<const ProjectFile> file;
  // True once the file's content was judged (a project or not), so it can be remembered.
  bool judged = false;
};

// Reads and judges one file that is not known yet. Opening "slug/project.json" through the
// folder's descriptor follows a link in place of the project folder but not one in place of
// project.json, and fails for anything that is not a folder.
void read_entry(int root_fd, Entry& entry, simdjson::dom::parser& parser,
                json::PaddedBuffer& buffer) {
  const std::string path = entry.slug + "/project.json";
  Fd fd;
  if (open_for_reading(root_fd, path.c_str(), fd)) return;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return;
  if (read_opened_file(fd.get(), st, kMaxProjectFileBytes, buffer)) return;
  files_read.fetch_add(1, std::memory_order_relaxed);
  // A file that changed while it was read is judged on what was read, and read again next time.
  entry.identity = Identity::of(st);
  if (auto file = read_project_file(parser, buffer.view())) {
    entry.file = std::make_shared<const ProjectFile>(std::move(*file));
  }
  entry.judged = true;
}

// Reads the entries at `todo` on a few threads, each with its own parser and buffer. One entry
// that cannot be read, for whatever reason, memory included, is left out; the others still count.
void read_entries(int root_fd, std::vector<Entry>& entries, const std::vector<std::size_t>& todo) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    simdjson::dom::parser parser;
    json::PaddedBuffer buffer;
    for (std::size_t i; (i = next.fetch_add(1)) < todo.size();) {
      Entry& entry = entries[todo[i]];
      try {
        read_entry(root_fd, entry, parser, buffer);
      } catch (...) {
        entry.file.reset();
        entry.judged = false;
        // What the parser and buffer hold may be what ran out; start the next file afresh.
        parser = simdjson::dom::parser();
        buffer = json::PaddedBuffer();
      }
    }
  };
  constexpr std::size_t kMaxThreads = 4;
  const std::size_t wanted = std::min(
      {std::max<std::size_t>(std::thread::hardware_concurrency(), 1), kMaxThreads, todo.size()});
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < wanted; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (...) {
      break;  // fewer threads, same result
    }
  }
  work();
  for (auto& helper : helpers) helper.join();
}

}  // namespace

void forget_listed_projects() { memory().forget(); }

std::uint64_t project_files_read() { return files_read.load(std::memory_order_relaxed); }

Result<std::vector<ProjectSummary>> list_projects(std::string_view root_text) {
  auto checked = checked_root(root_text);
  if (!checked.ok()) return Failure{checked.error()};
  const std::string root(root_text);
  const std::int64_t started = now_ns();
  DIR* dir = ::opendir(root.c_str());
  if (dir == nullptr) {
    return Failure{"Impossibile leggere la cartella dei progetti: " + os_detail(errno)};
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
  const int root_fd = ::dirfd(dir);

  // First only look: a stat per entry says whether its file is the one read last time.
  std::vector<Entry> entries;
  // An entry that cannot be read ends readdir; what was listed so far still counts.
  while (const dirent* d = ::readdir(dir)) {
    const char* slug = d->d_name;
    if (std::strcmp(slug, ".") == 0 || std::strcmp(slug, "..") == 0) continue;
    if (!json::is_valid_utf8(slug)) continue;
    const std::string path = std::string(slug) + "/project.json";
    struct stat st {};
    if (::fstatat(root_fd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxProjectFileBytes) {
      continue;
    }
    entries.push_back({slug, Identity::of(st), nullptr, false});
  }

  const auto known = memory().snapshot(root);
  std::vector<std::size_t> todo;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Entry& entry = entries[i];
    if (known) {
      auto it = known->find({entry.identity.device, entry.identity.inode});
      if (it != known->end() && it->second.identity == entry.identity) {
        entry.file = it->second.file;
        entry.judged = true;
        continue;
      }
    }
    todo.push_back(i);
  }
  if (!todo.empty()) read_entries(root_fd, entries, todo);

  auto seen = std::make_shared<KnownFiles>();
  std::vector<ProjectSummary> summaries;
  for (const Entry& entry : entries) {
    if (!entry.judged) continue;
    if (nanoseconds(entry.identity.changed) <= started - kSettledNs) {
      (*seen)[{entry.identity.device, entry.identity.inode}] = {entry.identity, entry.file};
    }
    if (entry.file) summaries.push_back(summary_of(entry.slug, *entry.file));
  }
  memory().keep(root, std::move(seen));
  std::stable_sort(
      summaries.begin(), summaries.end(),
      [](const ProjectSummary& a, const ProjectSummary& b) { return a.updated_at > b.updated_at; });
  return summaries;
}

}  // namespace tramelot::projects
