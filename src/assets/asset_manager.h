#pragma once
// The asset registry on app.db.

namespace vardik_lib::assets {

class AssetManager {
 public:
  virtual ~AssetManager() = default;
};

}  // namespace vardik_lib::assets
