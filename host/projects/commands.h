// The eight project-folder commands. Plain functions over the file system that never throw for a
// file-system failure; each returns its value or the Italian text it fails with. They may run on
// several threads at once. `root` is the projects folder, an absolute path; names are UTF-8.
// Everything under `root` is outside input: links, FIFOs, devices and huge files where the
// commands expect their own files are refused or replaced, never followed out of the folder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "projects/result.h"

namespace tramelot::projects {

struct ProjectSummary {
  std::string slug;
  std::string id;
  std::string name;
  std::int64_t updated_at = 0;
  std::uint64_t doc_count = 0;
  std::uint64_t node_count = 0;
};

// The projects under `root`, most recently updated first; folders that are not projects are
// left out without a message. Remembers what it read, and reads again only changed files.
Result<std::vector<ProjectSummary>> list_projects(std::string_view root);

// Creates a new project folder (with its pdf folder) named after `name`; gives its slug.
Result<std::string> create_project(std::string_view root, std::string_view name);

// The text of the project's project.json, unchanged (checked only to be UTF-8).
Result<std::string> read_project(std::string_view root, std::string_view slug);

// Replaces project.json with `json` in one step, creating the folder when it is missing.
Result<Done> write_project(std::string_view root, std::string_view slug, std::string_view json);

// Deletes the project folder with everything in it; a missing folder is not an error.
Result<Done> delete_project(std::string_view root, std::string_view slug);

// Renames the project folder after `name` when a free name is found; gives the slug the project
// has afterwards (the old one when nothing was renamed).
Result<std::string> rename_project(std::string_view root, std::string_view slug,
                                   std::string_view name);

// The bytes of a PDF stored by write_pdf.
Result<std::vector<std::uint8_t>> read_pdf(std::string_view root, std::string_view slug,
                                           std::string_view file);

// Stores a PDF under a new file name made from `name`; gives the file name used.
Result<std::string> write_pdf(std::string_view root, std::string_view slug, std::string_view name,
                              std::span<const std::uint8_t> bytes);

// The recognised text of a PDF stored by write_pdf, kept as pdf/<file>.ocr.json. `file` must
// end in ".pdf". The text is the page's own format; it is at most kMaxOcrFileBytes long.

// Its text, or nothing when there is none.
Result<std::optional<std::string>> read_ocr(std::string_view root, std::string_view slug,
                                            std::string_view file);

// Replaces it in one step; refused when the PDF is not (or no longer) there.
Result<Done> write_ocr(std::string_view root, std::string_view slug, std::string_view file,
                       std::string_view json);

// Removes it (with a temporary file left by a failed write); nothing there is not an error.
Result<Done> delete_ocr(std::string_view root, std::string_view slug, std::string_view file);

// Copies it to the PDF `to_file` of the project `to_slug`, for a duplicated project; false when
// there was nothing to copy.
Result<bool> copy_ocr(std::string_view root, std::string_view slug, std::string_view file,
                      std::string_view to_slug, std::string_view to_file);

}  // namespace tramelot::projects
