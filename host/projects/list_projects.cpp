#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "json/reader.h"
#include "projects/commands.h"
#include "projects/os_error.h"

namespace tramelot::projects {

namespace {

using simdjson::dom::element;

// Reads slug/project.json relative to the projects folder into `buffer`. Opening through the
// folder's descriptor fails with ENOTDIR for anything that is not a folder (links are followed),
// so no stat per entry is needed. Most files come in with a single read.
bool read_project_file(int root_fd, const char* slug, json::PaddedBuffer& buffer) {
  std::string path(slug);
  path += "/project.json";
  const int fd = ::openat(root_fd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool ok = false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
    char* data = buffer.prepare(capacity);
    std::size_t size = 0;
    ok = true;
    for (;;) {
      const ssize_t n = ::read(fd, data + size, capacity - size);
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      size += static_cast<std::size_t>(n);
      // A short read of a regular file means its end; a full one means it grew meanwhile.
      if (n == 0 || size < capacity) break;
      std::string grown(data, size);
      capacity *= 2;
      data = buffer.prepare(capacity);
      std::memcpy(data, grown.data(), size);
    }
    buffer.set_size(size);
  }
  ::close(fd);
  return ok;
}

// The summary of one project file, or nothing when the file is not a project.
std::optional<ProjectSummary> summarize(const char* slug, element root) {
  simdjson::dom::object top;
  if (root.get_object().get(top) != simdjson::SUCCESS) return std::nullopt;
  // A repeated key counts with its last value, as when the file is read into a map.
  std::optional<element> format, project, documents, nodes;
  for (auto field : top) {
    if (field.key == "format")
      format = field.value;
    else if (field.key == "project")
      project = field.value;
    else if (field.key == "documents")
      documents = field.value;
    else if (field.key == "nodes")
      nodes = field.value;
  }
  if (!format || json::string_of(*format) != "tramelot") return std::nullopt;
  simdjson::dom::object fields;
  if (!project || project->get_object().get(fields) != simdjson::SUCCESS) return std::nullopt;
  std::optional<element> id, name, updated_at;
  for (auto field : fields) {
    if (field.key == "id")
      id = field.value;
    else if (field.key == "name")
      name = field.value;
    else if (field.key == "updatedAt")
      updated_at = field.value;
  }
  const auto id_text = id ? json::string_of(*id) : std::nullopt;
  if (!id_text) return std::nullopt;

  ProjectSummary summary;
  summary.slug = slug;
  summary.id = *id_text;
  const auto name_text = name ? json::string_of(*name) : std::nullopt;
  summary.name = name_text ? std::string(*name_text) : summary.slug;
  summary.updated_at = updated_at ? json::exact_int64(*updated_at).value_or(0) : 0;
  simdjson::dom::array list;
  if (documents && documents->get_array().get(list) == simdjson::SUCCESS) {
    summary.doc_count = list.size();
  }
  if (nodes && nodes->get_array().get(list) == simdjson::SUCCESS) {
    summary.node_count = list.size();
  }
  return summary;
}

}  // namespace

Result<std::vector<ProjectSummary>> list_projects(std::string_view root) {
  DIR* dir = ::opendir(std::string(root).c_str());
  if (dir == nullptr) {
    return Failure{"Impossibile leggere la cartella dei progetti: " + os_detail(errno)};
  }
  std::vector<ProjectSummary> summaries;
  // One parser and one buffer for every file: both keep their memory from file to file.
  simdjson::dom::parser parser;
  json::PaddedBuffer buffer;
  const int root_fd = ::dirfd(dir);
  // An entry that cannot be read ends readdir; what was listed so far still counts.
  while (const dirent* entry = ::readdir(dir)) {
    const char* slug = entry->d_name;
    if (std::strcmp(slug, ".") == 0 || std::strcmp(slug, "..") == 0) continue;
    if (!json::is_valid_utf8(slug)) continue;
    if (!read_project_file(root_fd, slug, buffer)) continue;
    // The parser would otherwise grow to exactly each larger file in turn, touching fresh
    // memory every time; growing by half again settles after a file or two.
    if (buffer.size() > parser.capacity() &&
        parser.allocate(buffer.size() + buffer.size() / 2) != simdjson::SUCCESS) {
      continue;
    }
    element document;
    if (json::parse(parser, buffer.view()).get(document) != simdjson::SUCCESS) continue;
    if (auto summary = summarize(slug, document)) summaries.push_back(std::move(*summary));
  }
  ::closedir(dir);
  std::stable_sort(
      summaries.begin(), summaries.end(),
      [](const ProjectSummary& a, const ProjectSummary& b) { return a.updated_at > b.updated_at; });
  return summaries;
}

}  // namespace tramelot::projects
