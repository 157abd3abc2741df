#include "commands/file/note_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "commands/file/front_matter_split.h"
#include "commands/file/note_path.h"
#include "commands/file/whole_file.h"
#include "commands/file/workspace.h"
#include "crypto/sha256.h"
#include "lib/atomic_file.h"
#include "lib/os_error.h"
#include "lib/path_text.h"

namespace vardik_lib::commands::file {
namespace {

bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Status remove_entry(const std::filesystem::path& full) {
  struct stat own {};
  // remove_all takes a link away without entering it; only a real folder loses its contents.
  if (is_folder(full) && ::lstat(full.c_str(), &own) == 0 && !S_ISLNK(own.st_mode)) {
    std::error_code ec;
    std::filesystem::remove_all(full, ec);
    if (ec) return fail(os_error_text(ec));
    return {};
  }
  if (::unlink(full.c_str()) != 0) return fail(os_error_text(errno));
  return {};
}

}  // namespace

Result<NoteContent> read_note(const std::string& workspace, const std::string& note_path) {
  auto full = resolve_note_path(workspace, note_path);
  if (!full) return fail(full.error());
  auto raw = read_utf8_file(*full);
  if (!raw) return fail(raw.error());
  const FrontMatterSplit split = split_front_matter(*raw);
  NoteContent note;
  note.frontmatter = std::string(split.frontmatter);
  note.content = front_matter_marks_locked(split.frontmatter) ? "[ENCRYPTED]" : std::string(split.body);
  note.raw = std::move(*raw);
  return note;
}

Status save_note(const std::string& workspace, const std::string& note_path, const std::string& content,
                 const std::string* expected_sha256) {
  auto full = resolve_note_path(workspace, note_path);
  if (!full) return fail(full.error());
  if (expected_sha256 != nullptr && expected_sha256->empty()) {
    auto made = create_file_atomic(*full, content);
    if (!made) return fail(made.error());
    if (!*made) return fail(std::string(kNoteChangedOnDisk));
    return {};
  }
  if (expected_sha256 == nullptr) return write_file_atomic(*full, content);
  // Checked on what our file displaced, so that a write another program made until the very
  // moment ours went into place is never replaced.
  auto replaced = replace_file_if(*full, content, [&](std::string_view held) -> Result<bool> {
    auto digest = crypto::sha256_hex(held);
    if (!digest) return fail(digest.error());
    return *digest == *expected_sha256;
  });
  if (!replaced) return fail(replaced.error());
  if (!*replaced) return fail(std::string(kNoteChangedOnDisk));
  return {};
}

Status create_note(const std::string& workspace, const std::string& note_path, const std::string& content) {
  auto full = resolve_note_path(workspace, note_path);
  if (!full) return fail(full.error());
  if (auto made = create_folder_if_missing(full->parent_path()); !made) return made;
  return write_file_atomic(*full, content);
}

Status delete_note(const std::string& workspace, const std::string& note_path) {
  auto full = resolve_note_path(workspace, note_path);
  if (!full) return fail(full.error());
  return remove_entry(*full);
}

BatchDeleteResult delete_notes_batch(const std::string& workspace, const std::vector<std::string>& note_paths) {
  BatchDeleteResult result;
  for (const std::string& note_path : note_paths) {
    auto full = resolve_note_path(workspace, note_path);
    const Status removed = full ? remove_entry(*full) : Status(fail(full.error()));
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
  if (::rename(from->c_str(), to->c_str()) != 0) return fail(os_error_text(errno));
  return {};
}

Status create_folder(const std::string& workspace, const std::string& folder_path) {
  auto full = resolve_note_path(workspace, folder_path);
  if (!full) return fail(full.error());
  std::error_code ec;
  std::filesystem::create_directories(*full, ec);
  if (ec) return fail(os_error_text(ec));
  return {};
}

Status export_markdown(const std::string& workspace, const std::string& note_path, const std::string& export_path) {
  auto full = resolve_note_path(workspace, note_path);
  if (!full) return fail(full.error());
  auto bytes = read_whole_file(*full);
  if (!bytes) return fail(bytes.error());
  // The user's chosen file is replaced whole or not at all.
  return write_file_atomic(export_path, *bytes);
}

nlohmann::ordered_json note_content_json(const NoteContent& note) {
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
