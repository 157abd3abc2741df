#pragma once
// The image files of the workspace's images folder that no note refers to.
#include <string>
#include <vector>

#include "assets/asset.h"
#include "lib/result.h"

namespace vardik_lib::image_cleanup_commands {

// In the folder's listing order, each with a fresh id; nothing is stored.
Result<std::vector<assets::Asset>> get_orphaned_assets(const std::string& workspace);

}  // namespace vardik_lib::image_cleanup_commands
