// The entry point of the cipher module (vardik-cipher.so).
#include "crypto/cipher_module.h"
#include "lib/on_demand_module.h"

namespace crypto = vardik_lib::crypto;

VARDIK_MODULE_ENTRY void vardik_cipher_functions(crypto::CipherFunctions& out) {
  out = {crypto::libcrypto_gcm_seal, crypto::libcrypto_gcm_open, crypto::libargon2_argon2id, crypto::libcrypto_sha256};
}
