// The inside of list_projects: what it takes from one project file, and its memory of the files
// it has read. The fields that come from the file are kept apart from the slug, so that what is
// remembered for a file stays right when its folder is renamed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/reader.h"
#include "projects/commands.h"

namespace tramelot::projects {

struct ProjectFile {
  std::string id;
  // project.name when it is text; otherwise the summary shows the folder's name.
  std::optional<std::string> name;
  std::int64_t updated_at = 0;
  std::uint64_t doc_count = 0;
  std::uint64_t node_count = 0;
};

// The fields of a project file held in `text` (with simdjson's padding after it, as a
// json::PaddedBuffer keeps), or nothing when the text is not valid JSON or not a project:
// `format` other than "tramelot", no object `project`, or no text `project.id`. `parser` is
// reused between calls and keeps its memory. Throws std::bad_alloc when memory runs out, so
// that the caller does not take a file it could not read for one that is not a project.
// Files simdjson refuses are read again by scan_project_file.
std::optional<ProjectFile> read_project_file(simdjson::dom::parser& parser, std::string_view text);

// The same fields read by a strict JSON reader of our own that takes what the page's JSON.parse
// takes and simdjson does not: any depth of nesting, numbers out of a double's range, \u escapes
// of lone surrogates (each read as U+FFFD, as the page reads and writes them). Slower than
// simdjson; nothing for a text that is not a project file, as read_project_file.
std::optional<ProjectFile> scan_project_file(std::string_view text);

ProjectSummary summary_of(std::string_view slug, const ProjectFile& file);

// list_projects remembers what it read from each project file, by the file's identity (device
// and inode), size, modification and change time, and reads again only files that changed
// (and files changed within the second before a listing, whose times may not show a change).
// This forgets all of it, so that the next listing reads every file.
void forget_listed_projects();

// How many project files list_projects has read so far, over all listings.
std::uint64_t project_files_read();

}  // namespace tramelot::projects
