#include "commands/crypto/lock_note.h"

#include "commands/crypto/encryption_meta.h"
#include "commands/crypto/text_trim.h"
#include "commands/file/note_bounds.h"
#include "commands/file/note_path.h"
#include "crypto/secret.h"

namespace vardik_lib::commands::crypto {
namespace {

std::vector<std::string> rewritten_block(std::string_view block, const std::vector<std::string>& meta_lines) {
  std::vector<std::string> out;
  if (block.empty()) {
    out.emplace_back("---");
    out.insert(out.end(), meta_lines.begin(), meta_lines.end());
    out.emplace_back("---");
    return out;
  }
  bool inside = false, meta_written = false;
  for (std::string_view line : block_lines(block)) {
    if (line == "---") {
      if (inside && !meta_written) {
        out.insert(out.end(), meta_lines.begin(), meta_lines.end());
        meta_written = true;
      }
      out.emplace_back(line);
      inside = true;
    } else if (inside && !meta_written) {
      if (!is_meta_key(line_key(line))) out.emplace_back(line);
    } else {
      out.emplace_back(line);
    }
  }
  // No closing delimiter line: the meta lines land after the block, where no reader
  // looks; the read-back check refuses that layout.
  if (!meta_written) out.insert(out.end(), meta_lines.begin(), meta_lines.end());
  return out;
}

}  // namespace

Result<std::string> locked_note_text(const FrontMatterSplit& note, const vardik_lib::crypto::EncryptedData& data) {
  std::string text = note.mark;
  for (const std::string& line : rewritten_block(note.block, encryption_meta_lines(data.salt, data.nonce))) {
    text += line;
    text += '\n';
  }
  text += data.ciphertext;
  text += '\n';

  // Read the result back exactly as unlocking will.
  const FrontMatterSplit back = parse_frontmatter(text);
  const auto meta = parse_encryption_meta(back.block);
  if (!meta || back.mark != note.mark || meta->salt != data.salt || meta->nonce != data.nonce || trim_end(back.body) != data.ciphertext) {
    return fail(std::string(kMalformedFrontMatter));
  }
  return text;
}

Status lock_note(std::string_view workspace_path, std::string_view file_path, std::string_view password) {
  auto path = file::resolve_note_path(workspace_path, file_path);
  if (!path) return fail(path.error());
  const file::NoteBounds bounds{std::filesystem::path(workspace_path)};
  auto text = bounds.read_text(*path);
  if (!text) return fail(text.error());
  vardik_lib::crypto::WipeOnExit wipe_text(*text);

  FrontMatterSplit note = parse_frontmatter(*text);
  vardik_lib::crypto::WipeOnExit wipe_body(note.body);
  // Locking again would seal the old ciphertext under a new salt and drop the old one,
  // so the earlier layer could never be opened.
  if (parse_encryption_meta(note.block)) return fail(std::string(kAlreadyEncrypted));

  auto sealed = vardik_lib::crypto::encrypt_content(note.body, password);
  if (!sealed) return fail(sealed.error());
  auto locked = locked_note_text(note, *sealed);
  if (!locked) return fail(locked.error());
  return bounds.replace_unchanged(*path, *text, *locked);
}

}  // namespace vardik_lib::commands::crypto
