#pragma once
// Letter case of ASCII only: file extensions, URL schemes and hosts are compared this way,
// whatever the process's locale, and other bytes (UTF-8 included) are left alone.
#include <string>
#include <string_view>

namespace vardik_lib {

char ascii_lower(char c);
std::string ascii_lower(std::string_view text);

// Whether `text` begins with `lower_prefix` (given in lower case) in any letter case.
bool starts_with_caseless(std::string_view text, std::string_view lower_prefix);

}  // namespace vardik_lib
