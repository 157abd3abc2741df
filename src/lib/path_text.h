#pragma once
// File names are bytes on Linux; answers carry them as UTF-8 text, with U+FFFD
// in place of every invalid sequence.
#include <filesystem>
#include <string>
#include <string_view>

namespace vardik_lib {

std::string lossy_utf8(std::string_view bytes);
inline std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

// True when the whole text is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);
// The length of the well-formed sequence that starts at `pos`, 0 when it is not one.
size_t valid_utf8_length(std::string_view bytes, size_t pos);

}  // namespace vardik_lib
