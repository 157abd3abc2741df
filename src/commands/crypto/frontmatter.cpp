/*
 * Splits a note into byte-order mark, front matter and body, and offers the line and key helpers
 * with which the block is then read or rewritten. The pieces are copies, while the lines and keys
 * are views into the caller's text and must not outlive it.
 */
#include "commands/crypto/frontmatter.h"

#include <array>

#include "commands/crypto/text_trim.h"
#include "lib/byte_order_mark.h"

namespace vardik_lib::commands::crypto {

FrontMatterSplit parse_frontmatter(std::string_view raw) {
  constexpr std::string_view kDelimiter = "---";
  FrontMatterSplit split;
  split.mark = std::string(leading_byte_order_mark(raw));
  const std::string_view text = raw.substr(split.mark.size());
  if (text.starts_with(kDelimiter)) {
    // The search starts after the opening delimiter, so `n` is also the front matter's length. For
    // "---\na: 1\n---\nHi" it is 6, and the body begins at 6 + 6 = 12, before its line feed is
    // dropped.
    const size_t n = text.substr(3).find(kDelimiter);
    if (n != std::string_view::npos) {
      split.frontmatter = std::string(text.substr(3, n));
      std::string_view body = text.substr(n + 6);
      while (body.starts_with('\n')) body.remove_prefix(1);
      split.body = std::string(body);
      split.block = std::string(text.substr(0, n + 6));
      return split;
    }
  }
  // With no opening or no closing delimiter, everything after the mark is body.
  split.body = std::string(text);
  return split;
}

std::vector<std::string_view> block_lines(std::string_view block) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find('\n', start);
    if (end == std::string_view::npos) end = block.size();
    std::string_view line = block.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // After a last line without LF this lies one past the block's size, which still ends the loop.
    start = end + 1;
  }
  return lines;
}

std::string_view line_key(std::string_view line) {
  const size_t colon = line.find(':');
  return trim(colon == std::string_view::npos ? line : line.substr(0, colon));
}

bool is_meta_key(std::string_view key) {
  static constexpr std::array<std::string_view, 9> kMetaKeys = {
      "encrypted",         "encryption_version", "cipher", "kdf",   "argon2_time_cost",
      "argon2_memory_kib", "argon2_parallelism", "salt",   "nonce",
  };
  for (std::string_view meta : kMetaKeys) {
    if (key == meta) return true;
  }
  return false;
}

}  // namespace vardik_lib::commands::crypto
