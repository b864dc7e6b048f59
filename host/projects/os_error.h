// The detail appended to a failure message: the system's text for an error code, then
// " (os error N)"; or, where the refusal is the program's own, an Italian text.
#pragma once

#include <cstddef>
#include <string>
#include <system_error>

namespace tramelot::projects {

inline constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";
inline constexpr const char* kNotRegularFile = "non è un file regolare";
inline constexpr const char* kSymbolicLink = "è un collegamento simbolico";
inline constexpr const char* kNotAFolder = "non è una cartella";

std::string os_detail(int error_number);
std::string os_detail(const std::error_code& error);

// "il file supera il limite di 512 MB"
std::string too_large_detail(std::size_t limit);

}  // namespace tramelot::projects
