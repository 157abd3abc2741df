/*
 * Loads the cipher module on demand and forwards sealing and opening to it. Both go through
 * cipher_functions, so a module that cannot be loaded shows up as their error.
 */
#include "crypto/aes_gcm.h"
#include "crypto/cipher_module.h"
#include "lib/on_demand_module.h"

namespace vardik_lib::crypto {
namespace {

Result<CipherFunctions> load_cipher_functions() {
  auto entry = module_symbol(kCipherModule, kCipherEntry);
  if (!entry) return fail(entry.error());
  CipherFunctions functions;
  reinterpret_cast<CipherEntry>(*entry)(functions);
  return functions;
}

}  // namespace

Result<const CipherFunctions*> cipher_functions() {
  // The static is initialised once, even with several threads calling. A failed load is kept too,
  // and later calls repeat its error without another try.
  static const Result<CipherFunctions> loaded = load_cipher_functions();
  if (!loaded) return fail(loaded.error());
  return &*loaded;
}

Result<std::string> gcm_seal(const Key& key, std::string_view nonce, std::string_view plaintext) {
  auto functions = cipher_functions();
  if (!functions) return fail(functions.error());
  return (*functions)->gcm_seal(key, nonce, plaintext);
}

Result<std::string> gcm_open(const Key& key, std::string_view nonce, std::string_view sealed) {
  auto functions = cipher_functions();
  if (!functions) return fail(functions.error());
  return (*functions)->gcm_open(key, nonce, sealed);
}

}  // namespace vardik_lib::crypto
