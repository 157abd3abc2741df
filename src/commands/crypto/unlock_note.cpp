/*
 * Opens a locked note and either hands back its plaintext or writes the file again without
 * encryption. Both public entry points go through open_locked_note, which resolves the path, reads
 * the text, splits off the front matter, checks the meta fields and decrypts; the result travels
 * on in an OpenedNote. unlock_note takes the plaintext from it and writes nothing, while
 * permanently_decrypt_note rebuilds the note with decrypted_note_text and replaces the file.
 */
#include "commands/crypto/unlock_note.h"

#include "commands/crypto/encryption_meta.h"
#include "commands/crypto/frontmatter.h"
#include "commands/crypto/text_trim.h"
#include "commands/file/note_bounds.h"
#include "commands/file/note_path.h"
#include "crypto/content_cipher.h"
#include "crypto/secret.h"

namespace vardik_lib::commands::crypto {
namespace {

struct OpenedNote {
  std::filesystem::path path;
  std::string read;  // the file's bytes, so that a write over it can see whether they changed
  // Written back ahead of the block when the note is rebuilt.
  std::string mark;
  std::string block;
  std::string plaintext;
};

// Every check before the derivation comes first, so a note that cannot be opened costs
// no key derivation.
Result<OpenedNote> open_locked_note(std::string_view workspace_path, std::string_view file_path,
                                    std::string_view password) {
  auto path = file::resolve_note_path(workspace_path, file_path);
  if (!path) return fail(path.error());
  auto text = file::NoteBounds(std::filesystem::path(workspace_path)).read_text(*path);
  if (!text) return fail(text.error());
  FrontMatterSplit note = parse_frontmatter(*text);
  const auto meta = parse_encryption_meta(note.block);
  if (!meta) return fail(std::string(kNotEncrypted));
  if (!meta->salt) return fail(std::string(kMissingSalt));
  if (!meta->nonce) return fail(std::string(kMissingNonce));

  // The line feed a lock writes after the ciphertext is not part of it.
  const vardik_lib::crypto::EncryptedData data{*meta->salt, *meta->nonce, std::string(trim_end(note.body))};
  auto plaintext = vardik_lib::crypto::decrypt_content(data, password);
  if (!plaintext) return fail(plaintext.error());
  return OpenedNote{std::move(*path), std::move(*text), std::move(note.mark), std::move(note.block),
                    std::move(*plaintext)};
}

}  // namespace

// Lines equal to --- drive the state, and meta lines are dropped just between the first two; a
// line with a meta key elsewhere stays. Of the lines ---, a meta line, ---, with plaintext hi,
// there remain ---, ---, hi, each closed by LF.
std::string decrypted_note_text(std::string_view block, std::string_view plaintext) {
  enum class State { Before, Inside, After } state = State::Before;
  std::string text;
  bool first = true;
  const auto keep = [&](std::string_view line) {
    // A flag rather than text.empty(), because a kept empty first line must still be followed by
    // its line feed.
    if (!first) text += '\n';
    text += line;
    first = false;
  };
  for (std::string_view line : block_lines(block)) {
    if (line == "---") {
      keep(line);
      state = state == State::Before ? State::Inside : State::After;
    } else if (state != State::Inside || !is_meta_key(line_key(line))) {
      keep(line);
    }
  }
  text += '\n';
  text += plaintext;
  text += '\n';
  return text;
}

Result<std::string> unlock_note(std::string_view workspace_path, std::string_view file_path,
                                std::string_view password) {
  auto opened = open_locked_note(workspace_path, file_path, password);
  if (!opened) return fail(opened.error());
  return std::move(opened->plaintext);
}

Status permanently_decrypt_note(std::string_view workspace_path, std::string_view file_path,
                                std::string_view password) {
  auto opened = open_locked_note(workspace_path, file_path, password);
  if (!opened) return fail(opened.error());
  // Each guard is declared after the string it is given, so it is destroyed first, on the failing
  // path of the write too.
  vardik_lib::crypto::WipeOnExit wipe_plaintext(opened->plaintext);
  std::string text = opened->mark + decrypted_note_text(opened->block, opened->plaintext);
  vardik_lib::crypto::WipeOnExit wipe_text(text);
  const file::NoteBounds bounds{std::filesystem::path(workspace_path)};
  return bounds.replace_unchanged(opened->path, opened->read, text);
}

}  // namespace vardik_lib::commands::crypto
