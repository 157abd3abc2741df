/*
 * Lists the `.zip` entries directly inside a workspace's `backups` folder and turns each into a
 * record for JSON; one entry that cannot be examined fails the whole listing.
 */
#include "commands/backup/backup_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "lib/os_error.h"
#include "lib/path_text.h"
#include "lib/time_text.h"

namespace vardik_lib::commands::backup {
namespace fs = std::filesystem;

nlohmann::ordered_json to_json(const BackupInfo& info) {
  nlohmann::ordered_json out;
  out["name"] = info.name;
  out["path"] = info.path;
  out["size"] = info.size;
  out["modified"] = info.modified;
  return out;
}

bool compare_backups_newest_first(const BackupInfo& a, const BackupInfo& b) { return a.modified > b.modified; }

Result<std::vector<BackupInfo>> get_backup_list(const std::string& workspace_path) {
  const fs::path folder = fs::path(workspace_path) / "backups";
  std::vector<BackupInfo> list;
  // A workspace without the folder gets an empty list, not an error.
  if (!path_present(folder)) return list;

  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail(os_error_text(ec));
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return fail(os_error_text(ec));
    const fs::path& path = it->path();
    if (path.extension() != ".zip") continue;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return fail(os_error_text(errno));
    list.push_back({path_text(path.filename()), path_text(path), static_cast<uint64_t>(info.st_size),
                    rfc3339_utc(info.st_mtim)});
  }
  // A failed increment turns the iterator into the end one, which leaves the loop as a finished
  // listing does; without this check a partial list would pass as complete.
  if (ec) return fail(os_error_text(ec));
  // Stable, so archives with equal `modified` text keep the order the folder listed them in.
  std::stable_sort(list.begin(), list.end(), compare_backups_newest_first);
  return list;
}

}  // namespace vardik_lib::commands::backup
