#pragma once
// Names of the image files the commands create, from the local time of one call.
#include <ctime>
#include <string>
#include <string_view>

namespace vardik_lib::commands::file::images {

// "imported-YYYYMMDD-HHMMSS"
std::string imported_stem(const timespec& now);
// "pasted-YYYYMMDD-HHMMSS-NNNNNNNNN" (nanoseconds of the second)
std::string pasted_stem(const timespec& now);

// The source's lower-cased extension when it is an image one, else "png".
std::string import_extension(std::string_view file_name);

}  // namespace vardik_lib::commands::file::images
