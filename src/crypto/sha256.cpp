/*
 * Hashes through the function table from cipher_functions, passing on a load or digest error, and
 * spells the digest in hex.
 */
#include "crypto/sha256.h"

#include "crypto/cipher_module.h"

namespace vardik_lib::crypto {

Result<std::string> sha256_hex(std::string_view bytes) {
  auto functions = cipher_functions();
  if (!functions) return fail(functions.error());
  auto digest = (*functions)->sha256(bytes);
  if (!digest) return fail(digest.error());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest->size() * 2);
  for (const unsigned char byte : *digest) {
    // High half first: 0xA7 becomes "a7".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

}  // namespace vardik_lib::crypto
