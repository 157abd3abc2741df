/*
 * Sets up a workspace folder and reads and writes its settings.json. Setup runs in a fixed order
 * and stops at the first failure it is told of: folders, interrupted restores, leftovers, then the
 * default settings. Both writers of settings.json first ask check_own_workspace_file and then
 * replace the file through write_file_atomic.
 */
#include "commands/file/workspace.h"

#include <filesystem>

#include "commands/file/leftovers.h"
#include "commands/file/settings_file.h"
#include "commands/file/whole_file.h"
#include "lib/backup/staged_restore.h"
#include "lib/atomic_file.h"
#include "lib/home_dir.h"
#include "lib/os_error.h"
#include "lib/own_workspace_file.h"
#include "lib/path_text.h"

namespace vardik_lib::commands::file {
namespace {

std::filesystem::path settings_path(const std::string& workspace) {
  return std::filesystem::path(workspace) / "settings.json";
}

}  // namespace

Status create_folder_if_missing(const std::filesystem::path& folder) {
  // Whatever is present counts as success, even a plain file; a later use of the folder then
  // reports the trouble.
  if (path_present(folder)) return {};
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(os_error_text(ec));
  return {};
}

Status init_workspace(const std::string& workspace) {
  const std::filesystem::path root(workspace);
  for (const char* folder : {"notes", "assets", "backups"}) {
    if (auto made = create_folder_if_missing(root / folder); !made) return made;
  }
  // A restore cut off by a crash is settled before the workspace is used.
  if (auto finished = backup_commands::finish_interrupted_restores(root); !finished) return finished;
  // Reached only once the restores are settled, as a failure there has already returned.
  remove_leftovers(root);
  // Start-up writes settings.json unasked (here and in the page's write-back).
  if (auto own = check_own_workspace_file(root, settings_path(workspace)); !own) return own;
  // An existing settings.json is the user's, valid or not: never rewritten here.
  if (path_present(settings_path(workspace))) return {};
  auto text = settings_text(default_workspace_settings());
  if (!text) return fail(text.error());
  return write_file_atomic(settings_path(workspace), *text);
}

Result<nlohmann::json> read_workspace_settings(const std::string& workspace) {
  const auto path = settings_path(workspace);
  // A missing file reads as an empty object, not as the defaults, and is not created.
  if (!path_present(path)) return nlohmann::json::object();
  auto bytes = read_whole_file(path);
  if (!bytes) return fail(bytes.error());
  return parse_settings_text(*bytes);
}

Status save_workspace_settings(const std::string& workspace, const nlohmann::json& settings) {
  // The text is made before the disk is touched, so settings that cannot be written as JSON leave
  // the old file as it was.
  auto text = settings_text(settings);
  if (!text) return fail(text.error());
  if (auto own = check_own_workspace_file(workspace, settings_path(workspace)); !own) return own;
  return write_file_atomic(settings_path(workspace), *text);
}

Result<std::string> get_default_image_dir() {
  const auto home = home_dir();
  if (!home) return fail("Cannot find home directory");
  return path_text(*home / "vardik-workspace" / "images");
}

Status ensure_image_dir(const std::string& image_dir) { return create_folder_if_missing(image_dir); }

}  // namespace vardik_lib::commands::file
