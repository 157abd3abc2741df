#pragma once
// AES-256-GCM with a 12-byte nonce, no associated data, the 16-byte tag after the bytes.
#include <string>
#include <string_view>

#include "crypto/secret.h"
#include "lib/result.h"

namespace vardik_lib::crypto {

inline constexpr std::string_view kAuthenticationFailed = "Invalid password or corrupted data";

// The encrypted bytes followed by the tag; a failure answers the library's reason.
Result<std::string> gcm_seal(const Key& key, std::string_view nonce, std::string_view plaintext);

// A tag that does not match (or sealed bytes shorter than a tag) answers
// kAuthenticationFailed; any other failure answers the library's own reason, so that a
// broken library never passes for a wrong password.
Result<std::string> gcm_open(const Key& key, std::string_view nonce, std::string_view sealed);

}  // namespace vardik_lib::crypto
