#pragma once
// Strict standard-alphabet Base64. Decoding refuses whitespace, misplaced padding and
// non-canonical trailing bits ("QR=="), which lenient decoders let through.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace vardik_lib::base64 {

std::string encode(std::string_view bytes, bool padded = true);
inline std::string encode(const std::vector<uint8_t>& bytes, bool padded = true) {
  return encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), padded);
}

enum class Padding { Required, Forbidden };

// The error text names what is wrong, e.g. "Invalid symbol 42, offset 3." or "Invalid padding".
Result<std::string> decode(std::string_view text, Padding padding = Padding::Required);

}  // namespace vardik_lib::base64
