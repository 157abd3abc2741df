#pragma once
// Deleting image files named by workspace-relative paths. A path must lie strictly inside
// the workspace's images folder: anything else would let the page delete any file.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace vardik_lib::image_cleanup_commands {

// workspace + path, or "Invalid asset path: <path>" for an empty, absolute, rooted, drive
// or ".." path, one outside the images folder, or one that leads out of it through a link.
Result<std::filesystem::path> resolve_asset_path(std::string_view workspace, std::string_view asset_path);

// Every path is checked before any file is deleted; then each present file is deleted in
// order, the first failure ending the call. Answers the given paths.
Result<std::vector<std::string>> delete_orphaned_assets(const std::string& workspace,
                                                        const std::vector<std::string>& asset_paths);

// Deletes the file if present; a missing one is no error.
Status delete_asset_by_id(const std::string& asset_id, const std::string& workspace);

}  // namespace vardik_lib::image_cleanup_commands
