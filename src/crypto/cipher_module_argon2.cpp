// Argon2id over libargon2 (in the cipher module).
#include <argon2.h>

#include "crypto/cipher_module.h"
#include "crypto/parameters.h"

namespace vardik_lib::crypto {

Status libargon2_argon2id(std::string_view password, std::string_view salt, Key& key) {
  // argon2id_hash_raw is the version 0x13 form; it clears its working memory itself.
  const int rc = argon2id_hash_raw(kArgon2TimeCost, kArgon2MemoryKib, kArgon2Parallelism, password.data(),
                                   password.size(), salt.data(), salt.size(), key.data(), key.size());
  if (rc != ARGON2_OK) return fail(argon2_error_message(rc));
  return {};
}

}  // namespace vardik_lib::crypto
