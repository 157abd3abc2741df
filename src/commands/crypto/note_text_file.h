#pragma once
// Reads and replaces whole note files.
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::commands::crypto {

inline constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// The system's error text when the file cannot be read, kNotUtf8 when it is not UTF-8.
Result<std::string> read_note_text(const std::filesystem::path& path);

// Replaces the file atomically. A note that is a symbolic link is replaced at the file it
// points to, as an in-place write would: renaming over the link itself would leave the old
// text (the plaintext, when locking) in that file.
Status replace_note_text(const std::filesystem::path& path, std::string_view text);

}  // namespace vardik_lib::commands::crypto
