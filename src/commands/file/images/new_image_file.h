#pragma once
// Writing a new image file without ever replacing one: the name is taken exclusively and
// a clash moves on to "<stem>-2.<ext>", "<stem>-3.<ext>", ...
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::commands::file::images {

// The path written. A failed write leaves no file behind.
Result<std::filesystem::path> write_new_file(const std::filesystem::path& folder, const std::string& stem,
                                             const std::string& extension, std::string_view bytes);

}  // namespace vardik_lib::commands::file::images
