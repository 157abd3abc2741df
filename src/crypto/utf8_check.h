#pragma once
// Names where a byte sequence stops being UTF-8, or nothing when it is valid throughout.
#include <optional>
#include <string>
#include <string_view>

namespace vardik_lib::crypto {

std::optional<std::string> utf8_fault(std::string_view bytes);

}  // namespace vardik_lib::crypto
