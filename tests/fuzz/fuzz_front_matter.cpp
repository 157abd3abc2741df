// Any note text through both front-matter splits, the lock mark and the meta reading: no
// crash, and the parts always come from the text itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/crypto/encryption_meta.h"
#include "commands/crypto/frontmatter.h"
#include "commands/file/front_matter_split.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace file = vardik_lib::commands::file;
  namespace crypto = vardik_lib::commands::crypto;

  const file::FrontMatterSplit split = file::split_front_matter(text);
  if (split.frontmatter.size() + split.body.size() > text.size()) __builtin_trap();
  (void)file::front_matter_marks_locked(split.frontmatter);
  if (file::trim_start_white_space(text).size() > text.size()) __builtin_trap();

  const crypto::FrontMatterSplit parsed = crypto::parse_frontmatter(text);
  if (parsed.mark.size() + parsed.block.size() + parsed.body.size() > text.size()) __builtin_trap();
  for (std::string_view line : crypto::block_lines(parsed.block)) (void)crypto::is_meta_key(crypto::line_key(line));
  if (auto meta = crypto::parse_encryption_meta(parsed.frontmatter)) {
    (void)crypto::encryption_meta_json(*meta).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return 0;
}
