#pragma once
// The archives of a workspace's `backups` folder, newest first.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.h"

namespace vardik_lib::commands::backup {

struct BackupInfo {
  std::string name;
  std::string path;
  uint64_t size = 0;
  std::string modified;  // RFC 3339 UTC, "+00:00"
};

nlohmann::ordered_json to_json(const BackupInfo& info);

// Newest first: b comes before a when b's `modified` text is greater byte by byte.
bool compare_backups_newest_first(const BackupInfo& a, const BackupInfo& b);

Result<std::vector<BackupInfo>> get_backup_list(const std::string& workspace_path);

}  // namespace vardik_lib::commands::backup
