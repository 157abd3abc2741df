#pragma once
// Plain file operations on note paths inside <workspace>/notes. None touches the index.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lib/result.h"

namespace vardik_lib::commands::file {

struct NoteContent {
  std::string frontmatter;
  std::string content;  // the body, or "[ENCRYPTED]" for a locked note
  std::string raw;
};

struct BatchDeleteResult {
  uint64_t success_count = 0;
  std::vector<std::string> failed_paths;  // as sent, in the order sent
};

Result<NoteContent> read_note(const std::string& workspace, const std::string& note_path);
// What save_note answers when the file no longer holds the text whose digest the page sent.
inline constexpr std::string_view kNoteChangedOnDisk = "The note was changed on disk since it was last read";

// With `expected_sha256` (the SHA-256 of the text the page last read or wrote, in lower-case
// hex), writes only while the file still holds that text, else answers kNoteChangedOnDisk; a
// file gone or unreadable counts as changed. An empty `expected_sha256` writes only where no
// file is (a note deleted outside, written again), else answers kNoteChangedOnDisk. The check and
// the write are one call, so nothing another program writes meanwhile is written over unseen.
Status save_note(const std::string& workspace, const std::string& note_path, const std::string& content,
                 const std::string* expected_sha256 = nullptr);
// Creates missing parent folders; an existing file is replaced (the page picks free names).
Status create_note(const std::string& workspace, const std::string& note_path, const std::string& content);
// A folder goes with everything in it; a link goes alone, never what it leads to.
Status delete_note(const std::string& workspace, const std::string& note_path);
// Never fails as a whole; each failure also goes to standard error as one line.
BatchDeleteResult delete_notes_batch(const std::string& workspace, const std::vector<std::string>& note_paths);
Status rename_note(const std::string& workspace, const std::string& old_path, const std::string& new_path);
Status create_folder(const std::string& workspace, const std::string& folder_path);
Status export_markdown(const std::string& workspace, const std::string& note_path, const std::string& export_path);

nlohmann::ordered_json note_content_json(const NoteContent& note);
nlohmann::ordered_json batch_delete_json(const BatchDeleteResult& result);

// The diagnostic form of a path: in double quotes, backslash and quote escaped, control
// characters escaped so that one failure stays one line.
std::string quoted_path_text(std::string_view path);

}  // namespace vardik_lib::commands::file
