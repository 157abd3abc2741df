#pragma once
// What a killed run of the program leaves behind: the atomic writer's temporaries beside
// notes and settings, unfinished backup archives (with libzip's own temporary), and the
// copies a restore makes where a file crosses to another file system.
#include <filesystem>
#include <string_view>

namespace vardik_lib::commands::file {

// ".<name>.tmp-<16 hex>", the atomic writer's temporary.
bool is_atomic_write_leftover(std::string_view name);
// ".<name>.partial-<8 hex>" and that name + ".<6 letters or digits>" (libzip's temporary).
bool is_backup_leftover(std::string_view name);
// ".<name>.restore-<8 hex>", the restore's copy beside its target.
bool is_restore_leftover(std::string_view name);

// Removes the regular files of those names that are older than this process: the atomic
// writer's in the workspace folder and below `notes`, the backup writer's in `backups`, and
// the restore's anywhere below the workspace but in a restore's staging folder. Links are
// not followed below those folders. Anything else stays; a file that cannot be removed
// stays too.
void remove_leftovers(const std::filesystem::path& workspace);

}  // namespace vardik_lib::commands::file
