/*
 * Walks the bytes one sequence at a time and stops at the first malformed one, reporting the
 * offset where that sequence starts.
 */
#include "crypto/utf8_check.h"

#include <cstdint>

namespace vardik_lib::crypto {
namespace {

// Length of the well-formed sequence at `i`, or 0. Rejects overlongs, surrogates and
// values past U+10FFFF.
size_t sequence_length(std::string_view s, size_t i) {
  const auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = at(i);
  if (b0 < 0x80) return 1;
  size_t len = 0;
  // Bounds for the second byte only; a few lead bytes narrow them. E0 80 would be an overlong
  // form, ED A0 would begin a surrogate, and F4 90 would pass U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) len = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must precede the reads below: a sequence cut off by the end of the text counts as malformed.
  if (i + len > s.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (size_t k = 2; k < len; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return len;
}

}  // namespace

std::optional<std::string> utf8_fault(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t len = sequence_length(bytes, i);
    if (len == 0) return "invalid UTF-8 sequence at byte offset " + std::to_string(i);
    i += len;
  }
  return std::nullopt;
}

}  // namespace vardik_lib::crypto
