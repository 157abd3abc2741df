#pragma once
// SHA-256 through the cipher module, loaded at the first call.
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::crypto {

// The digest of `bytes` as 64 lower-case hex digits; or why the module could not be loaded.
Result<std::string> sha256_hex(std::string_view bytes);

}  // namespace vardik_lib::crypto
