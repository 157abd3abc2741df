#pragma once
// Notes stay in their workspace. A note, or a folder on its path, that is a link leading out
// of it is neither read nor written through: a folder cloned from someone else may hold
// notes/setup.md -> ~/.bashrc. The notes folder itself may be a link (the tree and the
// watcher take it where it leads); what lies below it counts as inside too. Every check is
// made on what was opened, so that a link put in place after a look leads nowhere.
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/atomic_file.h"
#include "lib/file_descriptor.h"
#include "lib/result.h"

namespace vardik_lib::commands::file {

class NoteBounds {
 public:
  explicit NoteBounds(const std::filesystem::path& workspace);

  // Whether a resolved path lies inside.
  bool contains(const std::filesystem::path& real) const;
  // Refuses `full` where what an access to it would reach lies outside.
  Status check_write(const std::filesystem::path& full) const;
  // The same for the atomic writer, on the folder it opened.
  WritePlaceCheck write_place(const std::filesystem::path& full) const;

  // A note's bytes (UTF-8 text only, for the second), refused where the file opened lies outside.
  Result<std::string> read_bytes(const std::filesystem::path& full) const;
  Result<std::string> read_text(const std::filesystem::path& full) const;

  // Replaces the note `full`, whose bytes were `read`, by `content`, unless another program
  // wrote it since: then "The note was changed on disk since it was last read", and the file
  // is as that program left it.
  Status replace_unchanged(const std::filesystem::path& full, std::string_view read, std::string_view content) const;

  // The folder an entry lies in, opened and refused where it lies outside. What deletes and
  // renames act on is the entry itself, a link included, by its name in that folder.
  Result<FileDescriptor> open_folder_of(const std::filesystem::path& full) const;

 private:
  Status refuse_outside(const std::filesystem::path& full, const std::filesystem::path& real, bool write) const;

  std::filesystem::path workspace_, notes_;  // resolved; empty where they cannot be
};

// The path that names `name` in the open folder `folder_fd`, whatever that folder's path is now.
std::filesystem::path path_in_open_folder(int folder_fd, const std::filesystem::path& name);

}  // namespace vardik_lib::commands::file
