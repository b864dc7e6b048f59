// The checks every path argument, slug, file name and candidate passes before it touches the
// disk, so that no name can reach outside the folder it is meant for.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "projects/result.h"

namespace tramelot::projects {

// The projects folder of a command, refused with "Percorso non ammesso:" when it is not an
// absolute path or when it or any of `names` (the command's slug and file) holds NUL: every
// system call would stop at the NUL and act on a shorter path than the one checked.
Result<std::filesystem::path> checked_root(std::string_view root,
                                           std::initializer_list<std::string_view> names = {});

// Refuses an empty name, "." and "..", and names holding a slash, a backslash, a colon or NUL;
// then refuses the joined path when any element of it is ".." (that can only come from
// `folder`). On success gives folder/name.
Result<std::filesystem::path> checked_join(const std::filesystem::path& folder,
                                           std::string_view name);

}  // namespace tramelot::projects
