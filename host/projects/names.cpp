#include "projects/names.h"

#include <string>

namespace tramelot::projects {

Result<std::filesystem::path> checked_join(const std::filesystem::path& folder,
                                           std::string_view name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) {
    return Failure{"Nome di file o cartella non ammesso: " + std::string(name)};
  }
  std::filesystem::path joined = folder / std::filesystem::path(std::string(name));
  for (const auto& element : joined) {
    if (element == "..") return Failure{"Percorso non ammesso: " + std::string(name)};
  }
  return joined;
}

}  // namespace tramelot::projects
