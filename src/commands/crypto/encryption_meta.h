#pragma once
// The nine encryption fields a locked note carries in its front matter.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/dispatcher.h"

namespace vardik_lib::commands::crypto {

struct EncryptionMeta {
  bool encrypted = false;
  std::optional<int32_t> encryption_version;
  std::optional<std::string> cipher;
  std::optional<std::string> kdf;
  std::optional<int32_t> argon2_time_cost;
  std::optional<int32_t> argon2_memory_kib;
  std::optional<int32_t> argon2_parallelism;
  std::optional<std::string> salt;
  std::optional<std::string> nonce;
};

// Reads "key: value" lines between the first two lines that are exactly "---"; the last
// line of a key wins. Answers the record only when `encrypted` ends up "true".
std::optional<EncryptionMeta> parse_encryption_meta(std::string_view block);

// All nine keys, absent values as null; a free JSON object, so its keys are byte-sorted.
Json encryption_meta_json(const EncryptionMeta& meta);

// The nine meta lines a lock writes, in their fixed order.
std::vector<std::string> encryption_meta_lines(std::string_view salt, std::string_view nonce);

}  // namespace vardik_lib::commands::crypto
