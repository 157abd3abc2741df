#pragma once
// Errors travel as values: a command either yields its value or one plain error text.
#include <expected>
#include <string>

namespace vardik_lib {

template <class T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected<std::string>(std::move(text)); }

}  // namespace vardik_lib
