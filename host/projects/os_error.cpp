#include "projects/os_error.h"

namespace tramelot::projects {

std::string os_detail(int error_number) {
  return std::system_category().message(error_number) + " (os error " +
         std::to_string(error_number) + ")";
}

std::string os_detail(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace tramelot::projects
