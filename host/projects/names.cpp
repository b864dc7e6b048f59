/*
 * Checks the projects folder and each name before use; every refusal is a Failure whose Italian
 * message repeats the refused text, and success gives a std::filesystem::path.
 */
#include "projects/names.h"

#include <string>

namespace tramelot::projects {

namespace {

Failure path_refused(std::string_view name) {
  return Failure{"Percorso non ammesso: " + std::string(name)};
}

}  // namespace

Result<std::filesystem::path> checked_root(std::string_view root,
                                           std::initializer_list<std::string_view> names) {
  // A relative root such as "projects" is refused, as is any root holding NUL.
  if (root.find('\0') != std::string_view::npos || !root.starts_with('/')) {
    return path_refused(root);
  }
  for (std::string_view name : names) {
    if (name.find('\0') != std::string_view::npos) return path_refused(name);
  }
  return std::filesystem::path(std::string(root));
}

Result<std::filesystem::path> checked_join(const std::filesystem::path& folder,
                                           std::string_view name) {
  // The explicit length 4 keeps the NUL inside the set of refused characters; a plain literal
  // would end before it.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) {
    return Failure{"Nome di file o cartella non ammesso: " + std::string(name)};
  }
  std::filesystem::path joined = folder / std::filesystem::path(std::string(name));
  for (const auto& element : joined) {
    if (element == "..") return path_refused(name);
  }
  return joined;
}

}  // namespace tramelot::projects
