#pragma once
#include <string>

#include "lib/result.h"

namespace vardik_lib::backup_commands {

// Writes a zip archive of the whole workspace to `backup_path`. The archive is built under a
// temporary name beside it and renamed into place only when complete, so a failure leaves
// no partial archive and keeps any earlier file at `backup_path`.
Result<std::string> create_backup(const std::string& workspace_path, const std::string& backup_path);

}  // namespace vardik_lib::backup_commands
