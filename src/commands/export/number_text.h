#pragma once
// Decimal float reading as the exports need it: optional sign, digits with an optional
// fraction and exponent, or the words for infinity and not-a-number; nothing else around.
#include <optional>
#include <string>
#include <string_view>

namespace vardik_lib::commands::export_ {

std::optional<float> parse_f32(std::string_view text);

// The shortest decimal text that reads back as the same float ("100", "33.3", "NaN", "inf").
std::string shortest_f32(float value);

}  // namespace vardik_lib::commands::export_
