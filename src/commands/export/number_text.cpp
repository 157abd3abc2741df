/*
 * Converts between text and 32-bit floats with from_chars and to_chars, which do not depend on the
 * locale; reading takes the whole text or refuses it.
 */
#include "commands/export/number_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vardik_lib::commands::export_ {

std::optional<float> parse_f32(std::string_view text) {
  // from_chars refuses a leading plus, so it is dropped here. Before a second sign it stays, and
  // the text is refused.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // from_chars also takes "nan(chars)"; only the plain words are numbers here.
  if (text.find('(') != std::string_view::npos) return std::nullopt;
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Checked before the range error, because from_chars reports where the number ends even then:
  // "1e99x" is refused, not read as infinity.
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity and underflow as zero, as decimal readers usually do.
    const bool negative = text.front() == '-';
    const bool tiny = text.find_first_of("123456789") == std::string_view::npos ||
                      text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
    if (tiny) return negative ? -0.0f : 0.0f;
    return negative ? -INFINITY : INFINITY;
  }
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::string shortest_f32(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[128];
  // Fixed notation keeps exponents out of the text; 128 bytes are enough for any float written
  // this way.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

}  // namespace vardik_lib::commands::export_
