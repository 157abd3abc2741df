#pragma once
// Whole-file reads for the note and settings commands.
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::commands::file {

// What a read of text answers when the bytes are not UTF-8.
inline constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// The file's bytes, or the system's error text (a folder answers "Is a directory").
Result<std::string> read_whole_file(const std::filesystem::path& path);

// The file's bytes when they are UTF-8 text, else kNotUtf8.
Result<std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace vardik_lib::commands::file
