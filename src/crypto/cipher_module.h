#pragma once
// AES-256-GCM and SHA-256 (OpenSSL's libcrypto) and Argon2id (libargon2) live in the module
// kCipherModule, loaded with the first note that is locked or opened, or saved against what the
// page last read: other runs map neither library.
#include <string>
#include <string_view>

#include "crypto/secret.h"
#include "lib/result.h"

namespace vardik_lib::crypto {

inline constexpr std::string_view kCipherModule = "vardik-cipher.so";

// The module's functions, as its entry point hands them over.
struct CipherFunctions {
  Result<std::string> (*gcm_seal)(const Key& key, std::string_view nonce, std::string_view plaintext) = nullptr;
  Result<std::string> (*gcm_open)(const Key& key, std::string_view nonce, std::string_view sealed) = nullptr;
  // Argon2id with the fixed costs over the password bytes and the raw salt.
  Status (*argon2id)(std::string_view password, std::string_view salt, Key& key) = nullptr;
  // The 32 bytes of the digest.
  Result<std::string> (*sha256)(std::string_view bytes) = nullptr;
};
using CipherEntry = void (*)(CipherFunctions& out);
inline constexpr const char* kCipherEntry = "vardik_cipher_functions";

// The functions, the module loaded at the first call; or why it could not be loaded.
Result<const CipherFunctions*> cipher_functions();

// The module's side.
Result<std::string> libcrypto_gcm_seal(const Key& key, std::string_view nonce, std::string_view plaintext);
Result<std::string> libcrypto_gcm_open(const Key& key, std::string_view nonce, std::string_view sealed);
Status libargon2_argon2id(std::string_view password, std::string_view salt, Key& key);
Result<std::string> libcrypto_sha256(std::string_view bytes);

}  // namespace vardik_lib::crypto
