/*
 * Words system errors and file states for answers, and tests whether a path can be reached.
 */
#include "lib/os_error.h"

#include <sys/stat.h>

#include <cstring>

#include "lib/path_text.h"

namespace vardik_lib {

std::string os_error_text(int errnum) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* message = strerror_r(errnum, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(errnum) + ")";
}

// An errno number means something in these two categories alone; a value from another would be
// looked up as an unrelated error, so that category's own message is used.
std::string os_error_text(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return os_error_text(ec.value());
  }
  return ec.message();
}

std::string not_regular_file_text(const std::filesystem::path& path) {
  return "Not a regular file (" + path_text(path) + ")";
}

bool path_present(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace vardik_lib
