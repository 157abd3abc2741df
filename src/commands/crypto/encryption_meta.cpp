/*
 * Reads a locked note's encryption fields out of its front matter, and writes them as JSON or as
 * the lines of a new lock. The parser takes the block line by line through `block_lines` and
 * leaves a field empty when its key is absent or its number does not parse. The line writer uses
 * the same key names, so what a lock writes can be parsed again.
 */
#include "commands/crypto/encryption_meta.h"

#include <charconv>

#include "commands/crypto/frontmatter.h"
#include "commands/crypto/text_trim.h"
#include "crypto/parameters.h"

namespace vardik_lib::commands::crypto {
namespace {

// A signed 32-bit decimal: an optional "+" or "-", then digits only.
std::optional<int32_t> parse_i32(std::string_view text) {
  // `from_chars` takes a "-" but no "+", so the plus is removed by hand; "+-5" must be refused
  // here, or it would parse as -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "3x" stops at the x and is refused, as are an empty value and
  // one beyond 32 bits.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::optional<EncryptionMeta> parse_encryption_meta(std::string_view block) {
  EncryptionMeta meta;
  bool inside = false;
  for (std::string_view line : block_lines(block)) {
    if (line == "---") {
      // Without a second line that is exactly "---", reading goes on to the end of the block.
      if (inside) break;
      inside = true;
      continue;
    }
    if (!inside) continue;
    // Only the first colon splits the line, so a value may contain colons itself.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, colon));
    const std::string_view value = trim(line.substr(colon + 1));
    // A later line replaces an earlier one even when it is worse: "encryption_version: 1" followed
    // by "encryption_version: x" leaves the field empty.
    if (key == "encrypted") meta.encrypted = value == "true";
    else if (key == "encryption_version") meta.encryption_version = parse_i32(value);
    else if (key == "argon2_time_cost") meta.argon2_time_cost = parse_i32(value);
    else if (key == "argon2_memory_kib") meta.argon2_memory_kib = parse_i32(value);
    else if (key == "argon2_parallelism") meta.argon2_parallelism = parse_i32(value);
    else if (key == "cipher") meta.cipher = std::string(value);
    else if (key == "kdf") meta.kdf = std::string(value);
    else if (key == "salt") meta.salt = std::string(value);
    else if (key == "nonce") meta.nonce = std::string(value);
  }
  if (!meta.encrypted) return std::nullopt;
  return meta;
}

Json encryption_meta_json(const EncryptionMeta& meta) {
  return Json{
      {"encrypted", meta.encrypted},
      {"encryption_version", or_null(meta.encryption_version)},
      {"cipher", or_null(meta.cipher)},
      {"kdf", or_null(meta.kdf)},
      {"argon2_time_cost", or_null(meta.argon2_time_cost)},
      {"argon2_memory_kib", or_null(meta.argon2_memory_kib)},
      {"argon2_parallelism", or_null(meta.argon2_parallelism)},
      {"salt", or_null(meta.salt)},
      {"nonce", or_null(meta.nonce)},
  };
}

std::vector<std::string> encryption_meta_lines(std::string_view salt, std::string_view nonce) {
  using namespace vardik_lib::crypto;
  return {
      "encrypted: true",
      "encryption_version: 1",
      "cipher: aes-256-gcm",
      "kdf: argon2id",
      "argon2_time_cost: " + std::to_string(kArgon2TimeCost),
      "argon2_memory_kib: " + std::to_string(kArgon2MemoryKib),
      "argon2_parallelism: " + std::to_string(kArgon2Parallelism),
      "salt: " + std::string(salt),
      "nonce: " + std::string(nonce),
  };
}

}  // namespace vardik_lib::commands::crypto
