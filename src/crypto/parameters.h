#pragma once
// The fixed scheme of a locked note. Opening always uses these values, never the ones a
// note's meta lines claim, so that an edited meta line cannot weaken the derivation.
#include <cstddef>
#include <cstdint>

namespace vardik_lib::crypto {

inline constexpr uint32_t kArgon2TimeCost = 3;
inline constexpr uint32_t kArgon2MemoryKib = 65536;
inline constexpr uint32_t kArgon2Parallelism = 4;
inline constexpr size_t kKeyBytes = 32;
inline constexpr size_t kSaltBytes = 16;
inline constexpr size_t kNonceBytes = 12;
inline constexpr size_t kTagBytes = 16;

}  // namespace vardik_lib::crypto
