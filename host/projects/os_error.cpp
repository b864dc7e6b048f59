/*
 * Turns error codes and size limits into the detail texts that callers append to their failure
 * messages.
 */
#include "projects/os_error.h"

namespace tramelot::projects {

std::string os_detail(int error_number) {
  return std::system_category().message(error_number) + " (os error " +
         std::to_string(error_number) + ")";
}

std::string os_detail(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

std::string too_large_detail(std::size_t limit) {
  constexpr std::size_t kMB = std::size_t{1} << 20;
  constexpr std::size_t kGB = std::size_t{1} << 30;
  // Uses the largest unit that divides the limit exactly: 512<<20 gives "512 MB", 2<<30 gives "2
  // GB", and 1536 KiB falls back to "1572864 byte".
  const std::string amount = limit % kGB == 0   ? std::to_string(limit / kGB) + " GB"
                             : limit % kMB == 0 ? std::to_string(limit / kMB) + " MB"
                                                : std::to_string(limit) + " byte";
  return "il file supera il limite di " + amount;
}

}  // namespace tramelot::projects
