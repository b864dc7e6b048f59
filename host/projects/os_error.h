// The detail appended to a failure message: the system's text for an error code, then
// " (os error N)".
#pragma once

#include <string>
#include <system_error>

namespace tramelot::projects {

inline constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";

std::string os_detail(int error_number);
std::string os_detail(const std::error_code& error);

}  // namespace tramelot::projects
