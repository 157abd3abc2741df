#pragma once
// The asset registry on app.db: a second connection on the note index's file, behind
// its own lock, with the assets and asset_references tables.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset.h"
#include "db/schema/sqlite.h"
#include "lib/result.h"

namespace vardik_lib::assets {

class AssetManager {
 public:
  // Opens the file like the note index does and creates the missing tables and indexes.
  static Result<std::unique_ptr<AssetManager>> open(const std::filesystem::path& path);

  Result<std::optional<Asset>> get_asset_by_id(std::string_view id);
  // Active assets only.
  Result<std::optional<Asset>> get_asset_by_hash(std::string_view hash);
  Result<std::optional<Asset>> get_asset_by_storage_path(std::string_view storage_path);
  Status mark_asset_deleted(std::string_view id);
  // Active assets that no reference names.
  Result<std::vector<Asset>> get_orphaned_assets();
  // Marks every orphan deleted and answers their storage paths; removes no file.
  Result<std::vector<std::string>> purge_orphaned_assets();
  // A reference id already present is kept as it is.
  Status create_asset_reference(std::string_view id, std::string_view asset_id, std::string_view note_id);
  Status remove_note_references(std::string_view note_id);

 private:
  explicit AssetManager(db::schema::Connection conn) : conn_(std::move(conn)) {}
  Result<std::optional<Asset>> find_one(std::string_view sql, std::string_view value);

  std::mutex mutex_;
  db::schema::Connection conn_;
};

}  // namespace vardik_lib::assets
