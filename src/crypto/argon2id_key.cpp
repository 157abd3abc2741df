/*
 * Decodes the salt text and has the cipher module derive the key into the caller's Key.
 */
#include "crypto/argon2id_key.h"

#include "crypto/cipher_module.h"
#include "lib/base64.h"

namespace vardik_lib::crypto {

Status derive_key(std::string_view password, std::string_view salt_text, Key& key) {
  // Padding is refused: "c2FsdHNhbHQ" decodes to eight bytes, "c2FsdHNhbHQ=" fails.
  auto salt = base64::decode(salt_text, base64::Padding::Forbidden);
  if (!salt) return fail("Salt is not unpadded Base64: " + salt.error());
  auto functions = cipher_functions();
  if (!functions) return fail(functions.error());
  return (*functions)->argon2id(password, *salt, key);
}

}  // namespace vardik_lib::crypto
