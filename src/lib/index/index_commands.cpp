#include "lib/index/index_commands.h"

#include <filesystem>

#include "assets/asset_manager.h"
#include "lib/own_workspace_file.h"

namespace vardik_lib::index_commands {

Status init_db(AppState& state, const std::string& workspace_path) {
  const std::filesystem::path path = std::filesystem::path(workspace_path) / "app.db";
  if (auto own = check_own_workspace_file(workspace_path, path); !own) return own;
  // All the slow work happens before either lock is taken.
  auto database = db::schema::Database::open(path);
  if (!database) return fail(database.error());
  auto asset_manager = assets::AssetManager::open(path);
  if (!asset_manager) return fail(asset_manager.error());

  std::lock_guard index_lock(state.database.mutex);
  std::lock_guard asset_lock(state.asset_manager.mutex);
  // The replaced connections close here, under both locks.
  state.database.value = std::move(*database);
  state.asset_manager.value = std::move(*asset_manager);
  return {};
}

}  // namespace vardik_lib::index_commands
