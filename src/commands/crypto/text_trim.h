#pragma once
// Trimming of Unicode white space (ASCII blanks and controls \t..\r, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) on UTF-8 text.
#include <string_view>

namespace vardik_lib::commands::crypto {

std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace vardik_lib::commands::crypto
