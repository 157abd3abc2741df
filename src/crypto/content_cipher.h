#pragma once
// Turns a note body into a password-protected record and back: an Argon2id key over a
// fresh salt, AES-256-GCM under a fresh nonce. Pure: no files, no shared state.
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::crypto {

// The three texts a locked note keeps; in memory only.
struct EncryptedData {
  std::string salt;        // 16 bytes, unpadded Base64 (22 characters)
  std::string nonce;       // 12 bytes, padded Base64 (16 characters)
  std::string ciphertext;  // encrypted bytes then the 16-byte tag, padded Base64
};

// The password is used as its bytes exactly as given; an empty one is accepted.
Result<EncryptedData> encrypt_content(std::string_view content, std::string_view password);

// Checks in a fixed order, the first failure deciding the answer: salt text, nonce
// Base64, ciphertext Base64, nonce length, key derivation, authentication, UTF-8.
Result<std::string> decrypt_content(const EncryptedData& data, std::string_view password);

}  // namespace vardik_lib::crypto
