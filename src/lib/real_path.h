#pragma once
// The one door to realpath(3): links followed, "." and ".." resolved, as the system names it.
#include <filesystem>

#include "lib/result.h"

namespace vardik_lib {

// The resolved absolute path, or the system's error text.
Result<std::filesystem::path> real_path(const std::filesystem::path& path);

// The resolved path, or an empty one when it cannot be resolved.
std::filesystem::path real_path_or_empty(const std::filesystem::path& path);

// Where an access to `path` lands: a chain of links followed to its end, even one that
// leads to nothing yet (an open with O_CREAT follows it), and for a name that does not
// exist, its nearest existing folder resolved with the rest of the names after it.
Result<std::filesystem::path> where_path_leads(const std::filesystem::path& path);

// Whether `path` lies below `folder` (not at it), compared lexically: resolve both first.
bool strictly_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace vardik_lib
