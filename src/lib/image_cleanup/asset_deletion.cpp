/*
 * Deletes workspace images after proving from the path text, and then from the real folders on
 * disk, that each one lies under the images folder. Both deletion calls go through
 * resolve_asset_path first and unlink only what it returns. The text rules run before the disk is
 * consulted, so a malformed path is refused whether or not a file exists. The batch call resolves
 * its whole list before it removes anything.
 */
#include "lib/image_cleanup/asset_deletion.h"

#include <unistd.h>

#include <cerrno>

#include "lib/os_error.h"
#include "lib/real_path.h"

namespace vardik_lib::image_cleanup_commands {
namespace {

namespace fs = std::filesystem;

std::string invalid(std::string_view asset_path) { return "Invalid asset path: " + std::string(asset_path); }

// Splits at both slash kinds and compares whole steps: "images/../a" and "images\..\a" are
// refused, while "images/a..b.png" passes.
bool has_parent_step(std::string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    if (text.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// Equality has to count: for "images/a.png" the parent is the images folder itself.
bool inside_or_same(const fs::path& path, const fs::path& folder) {
  return path == folder || strictly_inside(path, folder);
}

Status delete_file(const fs::path& path) {
  if (!path_present(path)) return {};
  if (::unlink(path.c_str()) != 0) return fail(os_error_text(errno));
  return {};
}

}  // namespace

Result<fs::path> resolve_asset_path(std::string_view workspace, std::string_view asset_path) {
  // A letter and a colon, as in "C:a.png", is refused even though it would be an ordinary file
  // name on Linux.
  const bool drive = asset_path.size() >= 2 && asset_path[1] == ':' &&
                     ((asset_path[0] >= 'A' && asset_path[0] <= 'Z') || (asset_path[0] >= 'a' && asset_path[0] <= 'z'));
  if (asset_path.empty() || asset_path.find('\0') != std::string_view::npos || asset_path.front() == '/' ||
      asset_path.front() == '\\' || drive || has_parent_step(asset_path)) {
    return fail(invalid(asset_path));
  }
  const fs::path images = (fs::path(workspace) / "images").lexically_normal();
  const fs::path target = (fs::path(workspace) / asset_path).lexically_normal();
  // Normalizing first lets "./images/a.png" through as images/a.png. "notes/a.md" lies outside,
  // "images" is the folder itself and "images/" has no file name, so all three are refused.
  if (!target.has_filename() || !strictly_inside(target, images)) return fail(invalid(asset_path));
  // A linked folder on the way could lead anywhere: what is deleted must lie in the real
  // images folder. The last component may itself be a link; only the link is removed.
  // A parent that does not resolve holds nothing to delete.
  if (const fs::path real_parent = real_path_or_empty(target.parent_path()); !real_parent.empty()) {
    const fs::path real_images = real_path_or_empty(images);
    if (real_images.empty() || !inside_or_same(real_parent, real_images)) return fail(invalid(asset_path));
  }
  return target;
}

Result<std::vector<std::string>> delete_orphaned_assets(const std::string& workspace,
                                                        const std::vector<std::string>& asset_paths) {
  // Resolving in a pass of its own means one bad path leaves all files in place.
  std::vector<fs::path> targets;
  targets.reserve(asset_paths.size());
  for (const std::string& asset_path : asset_paths) {
    auto target = resolve_asset_path(workspace, asset_path);
    if (!target) return fail(target.error());
    targets.push_back(std::move(*target));
  }
  for (const fs::path& target : targets) {
    // Files removed before a failure stay removed. A path listed twice is no error: the second
    // time the file is already missing.
    if (auto deleted = delete_file(target); !deleted) return fail(deleted.error());
  }
  return asset_paths;
}

Status delete_asset_by_id(const std::string& asset_id, const std::string& workspace) {
  auto target = resolve_asset_path(workspace, asset_id);
  if (!target) return fail(target.error());
  return delete_file(*target);
}

}  // namespace vardik_lib::image_cleanup_commands
