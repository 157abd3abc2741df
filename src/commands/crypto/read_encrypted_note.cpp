/*
 * Reads a note from the workspace and answers with its parts as one JSON object, stopping with the
 * error when the path or the text cannot be had.
 */
#include "commands/crypto/read_encrypted_note.h"

#include "commands/crypto/encryption_meta.h"
#include "commands/crypto/frontmatter.h"
#include "commands/file/note_bounds.h"
#include "commands/file/note_path.h"

namespace vardik_lib::commands::crypto {

Result<Json> read_encrypted_note(std::string_view workspace_path, std::string_view file_path) {
  auto path = file::resolve_note_path(workspace_path, file_path);
  if (!path) return fail(path.error());
  auto text = file::NoteBounds(std::filesystem::path(workspace_path)).read_text(*path);
  if (!text) return fail(text.error());
  FrontMatterSplit note = parse_frontmatter(*text);
  // An ordinary note is not a failure here: without meta, encrypted is false and encryption_meta
  // is null.
  const auto meta = parse_encryption_meta(note.block);
  return Json{
      {"content", std::move(note.body)},
      {"encrypted", meta.has_value()},
      {"encryption_meta", meta ? encryption_meta_json(*meta) : Json(nullptr)},
      {"frontmatter", std::move(note.frontmatter)},
      {"raw", std::move(*text)},
  };
}

}  // namespace vardik_lib::commands::crypto
