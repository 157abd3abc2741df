#pragma once
// Small file-system steps of a restore, each answering the system's error text.
#include <sys/types.h>

#include <filesystem>
#include <vector>

#include "lib/result.h"

namespace vardik_lib::backup_commands {

// Copies what is left to read from `in` to `out`.
Status copy_fd_bytes(int in, int out);

// Copies a file's bytes to a new file `to` (which must not exist) with the given mode.
Status copy_file_bytes(const std::filesystem::path& from, const std::filesystem::path& to, mode_t mode);

// rename(), or where the two lie on different file systems a copy beside `to` renamed over it.
Status move_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates `path` and its missing parents, adding each folder it made to `created` (outermost first).
Status create_folders(const std::filesystem::path& path, std::vector<std::filesystem::path>& created);

// Removes the folders of `created` again, innermost first, where they are empty.
void remove_created_folders(const std::vector<std::filesystem::path>& created);

}  // namespace vardik_lib::backup_commands
