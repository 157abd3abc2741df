#pragma once
// One image asset, as the registry stores it and as the image clean-up answers it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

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
  std::string status;
};

// The ten fields in order; an absent optional is null.
nlohmann::ordered_json asset_json(const Asset& asset);

}  // namespace vardik_lib::assets
