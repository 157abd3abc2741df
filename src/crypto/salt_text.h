#pragma once
// Salt text as the password-hashing string format allows it: 4 to 64 characters of
// "A-Z a-z 0-9 + - . /". Answers the reason when the text breaks that rule.
#include <optional>
#include <string>
#include <string_view>

namespace vardik_lib::crypto {

std::optional<std::string> salt_text_fault(std::string_view salt);

}  // namespace vardik_lib::crypto
