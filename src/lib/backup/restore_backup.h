#pragma once
#include <string>

#include "lib/result.h"

namespace vardik_lib::backup_commands {

// Checks the archive at `backup_path`, copies it to the system temp folder and extracts every
// entry over the workspace (see staged_restore.h). The copy is removed on every exit path.
Status restore_backup(const std::string& workspace_path, const std::string& backup_path);

// The first checks, before anything is written: present, not empty, a known zip signature.
Status check_backup_file(const std::string& backup_path);

}  // namespace vardik_lib::backup_commands
