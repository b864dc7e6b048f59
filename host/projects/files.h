// Thin POSIX helpers for the commands. Each returns 0 or the errno of the failing call, so the
// caller can word its own message.
#pragma once

#include <cstddef>
#include <filesystem>

namespace tramelot::projects {

// Reads the whole file into `out` (std::string or std::vector<std::uint8_t>).
template <typename Bytes>
int read_whole_file(const std::filesystem::path& path, Bytes& out);

// Creates `path` and its missing parents; succeeds when it already is a folder.
int make_folders(const std::filesystem::path& path);

// Writes all of `size` bytes, going on after short writes and interruptions.
int write_all(int fd, const void* data, std::size_t size);

// Makes a rename or creation inside `folder` durable.
int sync_folder(const std::filesystem::path& folder);

}  // namespace tramelot::projects
