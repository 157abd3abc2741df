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

}  // namespace vardik_lib
