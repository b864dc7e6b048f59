// Turning a project's or a PDF's name into a folder or file name that every common file
// system accepts.
#pragma once

#include <string>
#include <string_view>

namespace tramelot::projects {

// At most 60 characters, without the characters Windows refuses in names, without white space
// at the ends or trailing dots and spaces, never empty and never a DOS device name. `name` is
// UTF-8; an invalid sequence counts as U+FFFD.
std::string slug_from_name(std::string_view name);

// The n-th name tried for `slug`: n = 1 gives slug + suffix, n >= 2 gives "slug (n)" + suffix.
std::string candidate_name(std::string_view slug, int n, std::string_view suffix = {});

// How many candidates are tried before giving up.
inline constexpr int kMaxCandidates = 999;

}  // namespace tramelot::projects
