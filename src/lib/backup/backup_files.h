#pragma once
// The small backup commands: the backup folder's path, deleting one archive, pruning old ones.
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::backup_commands {

std::string get_backup_dir(const std::string& workspace_path);

Status delete_backup_file(const std::string& file_path);

// Deletes all but the newest `keep_count` archives; a failed deletion is passed over.
Status clean_old_backups(const std::string& workspace_path, uint64_t keep_count);

// A path as a double-quoted text with backslashes, quotes and control characters escaped.
std::string debug_quoted(std::string_view text);

}  // namespace vardik_lib::backup_commands
