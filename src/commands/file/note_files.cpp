/*
 * Carries out the note commands: read, save, create, delete, rename, export. Each one first has
 * resolve_note_path turn the page's path into a full one, which refuses bad spellings, and then
 * has NoteBounds judge where links on it lead. Writes hand the bounds check to the atomic writer,
 * while deletes and renames work by entry name inside a folder that was opened and checked. Errors
 * travel back as text; the two JSON functions shape results for the caller.
 */
#include "commands/file/note_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "commands/file/front_matter_split.h"
#include "commands/file/note_bounds.h"
#include "commands/file/note_path.h"
#include "commands/file/whole_file.h"
#include "commands/file/workspace.h"
#include "crypto/sha256.h"
#include "lib/atomic_file.h"
#include "lib/os_error.h"
#include "lib/path_text.h"

namespace vardik_lib::commands::file {
namespace {

// The last component, also for a path with a trailing slash: both notes/sub and notes/sub/ give
// sub. It must pick the same entry as NoteBounds::open_folder_of, as the name is used inside the
// folder opened there.
std::filesystem::path entry_name(const std::filesystem::path& full) {
  return full.has_filename() ? full.filename() : full.parent_path().filename();
}

Status remove_entry(const NoteBounds& bounds, const std::filesystem::path& full) {
  auto folder = bounds.open_folder_of(full);
  if (!folder) return fail(folder.error());
  const std::filesystem::path name = entry_name(full);
  struct stat own {};
  // Looked up relative to the open folder and without following a link, so the type found is that
  // of the entry itself.
  if (::fstatat(folder->get(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return fail(os_error_text(errno));
  // A link goes itself, never what it leads to; only a real folder loses its contents.
  if (S_ISDIR(own.st_mode)) {
    std::error_code ec;
    // remove_all takes a path, not a descriptor, so the open folder is named through /proc. Parent
    // folders renamed meanwhile do not redirect it.
    std::filesystem::remove_all(path_in_open_folder(folder->get(), name), ec);
    if (ec) return fail(os_error_text(ec));
    return {};
  }
  if (::unlinkat(folder->get(), name.c_str(), 0) != 0) return fail(os_error_text(errno));
  return {};
}

}  // namespace

Result<NoteContent> read_note(const std::string& workspace, const std::string& note_path) {
  auto full = resolve_note_path(workspace, note_path);
  if (!full) return fail(full.error());
  auto raw = NoteBounds(workspace).read_text(*full);
  if (!raw) return fail(raw.error());
  const FrontMatterSplit split = split_front_matter(*raw);
  NoteContent note;
  note.frontmatter = std::string(split.frontmatter);
  // Only content is masked for a locked note; frontmatter and raw stay as read.
  note.content = front_matter_marks_locked(split.frontmatter) ? "[ENCRYPTED]" : std::string(split.body);
  // Moved last, since the split was made from this text and its parts are copied out above.
  note.raw = std::move(*raw);
  return note;
}

Status save_note(const std::string& workspace, const std::string& note_path, const std::string& content,
                 const std::string* expected_sha256) {
  auto full = resolve_note_path(workspace, note_path);
  if (!full) return fail(full.error());
  const NoteBounds bounds(workspace);
  // A link out is refused even where the write would only replace it (one leading nowhere yet).
  if (auto allowed = bounds.check_write(*full); !allowed) return allowed;
  const WritePlaceCheck inside = bounds.write_place(*full);
  // A null digest writes without a condition, an empty one only creates, and any other must match
  // what the file holds.
  if (expected_sha256 != nullptr && expected_sha256->empty()) {
    auto made = create_file_atomic(*full, content, inside);
    if (!made) return fail(made.error());
    if (!*made) return fail(std::string(kNoteChangedOnDisk));
    return {};
  }
  if (expected_sha256 == nullptr) return write_file_atomic(*full, content, inside);
  // Checked on what our file displaced, so that a write another program made until the very
  // moment ours went into place is never replaced.
  auto replaced = replace_file_if(*full, content, [&](std::string_view held) -> Result<bool> {
    // Digests are compared character by character, so upper-case hex would not match. A failed
    // digest is an error of its own, not a changed note.
    auto digest = crypto::sha256_hex(held);
    if (!digest) return fail(digest.error());
    return *digest == *expected_sha256;
  }, inside);
  // An error means the replacement failed; a false value means the check turned it down.
  if (!replaced) return fail(replaced.error());
  if (!*replaced) return fail(std::string(kNoteChangedOnDisk));
  return {};
}

Status create_note(const std::string& workspace, const std::string& note_path, const std::string& content) {
  auto full = resolve_note_path(workspace, note_path);
  if (!full) return fail(full.error());
  const NoteBounds bounds(workspace);
  // Before any folder is made: one made through a link would land outside.
  if (auto allowed = bounds.check_write(*full); !allowed) return allowed;
  if (auto made = create_folder_if_missing(full->parent_path()); !made) return made;
  return write_file_atomic(*full, content, bounds.write_place(*full));
}

Status delete_note(const std::string& workspace, const std::string& note_path) {
  auto full = resolve_note_path(workspace, note_path);
  if (!full) return fail(full.error());
  return remove_entry(NoteBounds(workspace), *full);
}

BatchDeleteResult delete_notes_batch(const std::string& workspace, const std::vector<std::string>& note_paths) {
  BatchDeleteResult result;
  // One instance for the whole batch, so the two roots are resolved once and not per note.
  const NoteBounds bounds(workspace);
  for (const std::string& note_path : note_paths) {
    auto full = resolve_note_path(workspace, note_path);
    // A path that does not resolve becomes a failed Status too, so both kinds of failure share the
    // reporting below.
    const Status removed = full ? remove_entry(bounds, *full) : Status(fail(full.error()));
    if (removed) {
      ++result.success_count;
      continue;
    }
    // A refused path has no resolved form; the line names what it would have been.
    const std::string shown = full ? full->native() : (std::filesystem::path(workspace) / "notes" / note_path).native();
    std::cerr << "[delete_notes_batch] Failed to delete " << quoted_path_text(shown) << ": " << removed.error()
              << std::endl;
    result.failed_paths.push_back(note_path);
  }
  return result;
}

Status rename_note(const std::string& workspace, const std::string& old_path, const std::string& new_path) {
  auto from = resolve_note_path(workspace, old_path);
  if (!from) return fail(from.error());
  auto to = resolve_note_path(workspace, new_path);
  if (!to) return fail(to.error());
  // The entry moves itself, a link as a link; neither folder may lie outside.
  const NoteBounds bounds(workspace);
  auto from_folder = bounds.open_folder_of(*from);
  if (!from_folder) return fail(from_folder.error());
  // The target folder must exist already, as nothing here creates it.
  auto to_folder = bounds.open_folder_of(*to);
  if (!to_folder) return fail(to_folder.error());
  // This moves the entry and never copies it, so a move to another file system fails.
  if (::renameat(from_folder->get(), entry_name(*from).c_str(), to_folder->get(), entry_name(*to).c_str()) != 0) {
    return fail(os_error_text(errno));
  }
  return {};
}

Status create_folder(const std::string& workspace, const std::string& folder_path) {
  auto full = resolve_note_path(workspace, folder_path);
  if (!full) return fail(full.error());
  if (auto allowed = NoteBounds(workspace).check_write(*full); !allowed) return allowed;
  std::error_code ec;
  // Missing parents are made as well, and a folder that already exists counts as success.
  std::filesystem::create_directories(*full, ec);
  if (ec) return fail(os_error_text(ec));
  return {};
}

Status export_markdown(const std::string& workspace, const std::string& note_path, const std::string& export_path) {
  auto full = resolve_note_path(workspace, note_path);
  if (!full) return fail(full.error());
  // Bytes, not text: a note that is not valid UTF-8 can still be exported. The bounds apply to the
  // note; the export path is taken as given.
  auto bytes = NoteBounds(workspace).read_bytes(*full);
  if (!bytes) return fail(bytes.error());
  // The user's chosen file is replaced whole or not at all.
  return write_file_atomic(export_path, *bytes);
}

nlohmann::ordered_json note_content_json(const NoteContent& note) {
  // The ordered type keeps the keys in the order they are set here.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["frontmatter"] = note.frontmatter;
  object["content"] = note.content;
  object["raw"] = note.raw;
  return object;
}

nlohmann::ordered_json batch_delete_json(const BatchDeleteResult& result) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["success_count"] = result.success_count;
  object["failed_paths"] = result.failed_paths;
  return object;
}

std::string quoted_path_text(std::string_view path) {
  // Made valid UTF-8 first, since a file name may hold any bytes.
  const std::string text = lossy_utf8(path);
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast matters where char is signed: bytes of a multi-byte character would be
        // negative, pass as below 0x20 and be escaped one by one.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace vardik_lib::commands::file
