#pragma once
// The note tree: the notes folder as folders (categories) and .md notes, in a fixed order.
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "commands/file/folder_walk.h"
#include "lib/result.h"

namespace vardik_lib::commands::file {

struct NoteFile {
  std::string path;  // note path: relative to notes, "/" between components
  std::string name;  // a folder's own name; a note's file name without its ".md" endings
  bool is_dir = false;
  std::vector<NoteFile> children;
};

// What the order of siblings looks at.
struct TreeEntry {
  bool delivered = true;
  bool own_folder = false;  // the entry's own type: a link to a folder counts as a file here
  int64_t created_ns = 0;
  int64_t modified_ns = 0;
  std::string lower_name;   // full Unicode lower case
};

// Undelivered last; folders before files; folders by creation time, files by
// modification time; then the lower-cased names as bytes.
bool compare_tree_entries(const TreeEntry& a, const TreeEntry& b);

std::string unicode_lower(std::string_view utf8);

// Tests adjust entry times through this (Linux cannot set a creation time).
using TreeTimesHook = std::function<void(const FolderEntry& entry, TreeEntry& order)>;

// The tree's JSON text, appended to `out` as the folders are walked: base is the notes
// folder, folder the one being listed. On failure `out` holds a part; callers drop it.
Status append_file_tree_json(const std::filesystem::path& base, const std::filesystem::path& folder,
                             std::string& out, const TreeTimesHook& times_hook = {});
// The tree of <workspace>/notes; [] when there is no notes folder.
Status append_file_tree_json(const std::string& workspace, std::string& out);

// The same trees as records.
Result<std::vector<NoteFile>> build_file_tree(const std::filesystem::path& base, const std::filesystem::path& folder,
                                              const TreeTimesHook& times_hook = {});
Result<std::vector<NoteFile>> get_file_tree(const std::string& workspace);
std::vector<NoteFile> note_files_of(std::string_view tree_json);

nlohmann::ordered_json note_tree_json(const std::vector<NoteFile>& nodes);

}  // namespace vardik_lib::commands::file
