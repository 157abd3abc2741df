#pragma once
// Percent-decoding as URLs carry it, lenient: what is not a valid escape stays as written.
#include <string>
#include <string_view>

namespace vardik_lib {

// 0..15 for a hexadecimal digit of either letter case, -1 for anything else.
int hex_digit_value(char c);

// Each "%" with two hex digits becomes that byte; everything else ("+" too, and a "%"
// without two hex digits after it) stays. The result may not be valid UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace vardik_lib
