#pragma once
// Bytes from the operating system's cryptographic random source.
#include <cstddef>
#include <cstdint>

#include "lib/result.h"

namespace vardik_lib::crypto {

Status fill_random(uint8_t* out, size_t length);

}  // namespace vardik_lib::crypto
