#pragma once
// One image asset, as the registry stores it and as the clean-up commands answer it.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vardik_lib::assets {

struct Asset {
  std::string id;
  std::string hash;
  std::string ext;
  std::string storage_path;
  std::optional<std::string> original_name;
  std::optional<std::string> mime_type;
  int64_t size_bytes = 0;
  std::string created_at;
  std::string updated_at;
  std::string status = "active";  // "active", or "deleted" once marked
};

// The ten members in field order; an absent optional is null.
nlohmann::ordered_json asset_json(const Asset& asset);

}  // namespace vardik_lib::assets
