/*
 * Checks length first, then each character, and reports the first offence with its size or offset.
 */
#include "crypto/salt_text.h"

namespace vardik_lib::crypto {
namespace {

constexpr size_t kMinSaltChars = 4;
constexpr size_t kMaxSaltChars = 64;

// '=' is missing, so padded Base64 is refused, while the unpadded 22 characters that
// encrypt_content writes pass.
bool is_salt_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.' || c == '/';
}

}  // namespace

std::optional<std::string> salt_text_fault(std::string_view salt) {
  if (salt.size() < kMinSaltChars) return "salt too short (" + std::to_string(salt.size()) + " characters, minimum 4)";
  if (salt.size() > kMaxSaltChars) return "salt too long (" + std::to_string(salt.size()) + " characters, maximum 64)";
  for (size_t i = 0; i < salt.size(); ++i) {
    if (!is_salt_char(salt[i])) return "invalid character at offset " + std::to_string(i);
  }
  return std::nullopt;
}

}  // namespace vardik_lib::crypto
