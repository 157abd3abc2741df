#pragma once
// Character-level helpers the export's text handling shares: UTF-8 stepping, the
// Unicode White_Space property and full Unicode lower-casing.
#include <cstddef>
#include <string>
#include <string_view>

namespace vardik_lib::commands::export_ {

// Decodes the code point at `at` and moves `at` past it. Input is valid UTF-8 (it came
// through JSON); a stray byte is answered as U+FFFD and skipped alone.
char32_t next_code_point(std::string_view text, size_t& at);
void append_utf8(std::string& out, char32_t cp);

bool is_unicode_white_space(char32_t cp);
// `text` without Unicode white space at either end.
std::string_view trim_unicode_white_space(std::string_view text);

// Full Unicode lower case (root locale), so that tests on lower-cased text see what
// the page's own lower-casing would.
std::string lower_text(std::string_view text);

}  // namespace vardik_lib::commands::export_
