#include "crypto/argon2id_key.h"

#include <argon2.h>

#include "crypto/parameters.h"
#include "lib/base64.h"

namespace vardik_lib::crypto {

Status derive_key(std::string_view password, std::string_view salt_text, Key& key) {
  auto salt = base64::decode(salt_text, base64::Padding::Forbidden);
  if (!salt) return fail("Salt is not unpadded Base64: " + salt.error());
  // argon2id_hash_raw is the version 0x13 form; it clears its working memory itself.
  const int rc = argon2id_hash_raw(kArgon2TimeCost, kArgon2MemoryKib, kArgon2Parallelism, password.data(),
                                   password.size(), salt->data(), salt->size(), key.data(), key.size());
  if (rc != ARGON2_OK) return fail(argon2_error_message(rc));
  return {};
}

}  // namespace vardik_lib::crypto
