#pragma once
// Reads a whole note file as UTF-8 text.
#include <filesystem>
#include <string>

#include "lib/result.h"

namespace vardik_lib::commands::crypto {

inline constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// The system's error text when the file cannot be read, kNotUtf8 when it is not UTF-8.
Result<std::string> read_note_text(const std::filesystem::path& path);

}  // namespace vardik_lib::commands::crypto
