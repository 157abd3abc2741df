#pragma once
// The one place that turns an errno or error_code into the text a command answers:
// "No such file or directory (os error 2)". std::filesystem's what() is never used,
// because it adds its own words and the paths.
#include <filesystem>
#include <string>
#include <system_error>

namespace vardik_lib {

std::string os_error_text(int errnum);
std::string os_error_text(const std::error_code& ec);

// What a command answers for a FIFO, device or socket where it needs a regular file.
std::string not_regular_file_text(const std::filesystem::path& path);

// A path is present when stat() (following links) succeeds; any failure counts as missing.
bool path_present(const std::filesystem::path& path);

}  // namespace vardik_lib
