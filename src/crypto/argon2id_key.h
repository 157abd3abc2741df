#pragma once
// The AES key of a locked note: Argon2id (version 0x13, fixed costs) over the password
// bytes and the salt, which arrives as unpadded Base64 salt text.
#include <string_view>

#include "crypto/secret.h"
#include "lib/result.h"

namespace vardik_lib::crypto {

// Fails with the derivation's own reason: salt text that is not unpadded Base64, or
// input the hash refuses (a salt under 8 bytes, for one).
Status derive_key(std::string_view password, std::string_view salt_text, Key& key);

}  // namespace vardik_lib::crypto
