// The check every slug, file name and candidate passes before it touches the disk, so that no
// name can reach outside the folder it is meant for.
#pragma once

#include <filesystem>
#include <string_view>

#include "projects/result.h"

namespace tramelot::projects {

// Refuses an empty name, "." and "..", and names holding a slash, a backslash, a colon or NUL;
// then refuses the joined path when any element of it is ".." (that can only come from
// `folder`). On success gives folder/name.
Result<std::filesystem::path> checked_join(const std::filesystem::path& folder,
                                           std::string_view name);

}  // namespace tramelot::projects
