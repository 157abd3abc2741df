/*
 * Turns an asset record into the JSON object used to answer with it, writing absent optional texts
 * as null instead of leaving them out.
 */
#include "assets/asset.h"

namespace vardik_lib::assets {
namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json asset_json(const Asset& asset) {
  // An ordered_json object keeps insertion order, so the order of these assignments is the order
  // of the members in the output.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = asset.id;
  out["hash"] = asset.hash;
  out["ext"] = asset.ext;
  out["storage_path"] = asset.storage_path;
  out["original_name"] = optional_text(asset.original_name);
  out["mime_type"] = optional_text(asset.mime_type);
  out["size_bytes"] = asset.size_bytes;
  out["created_at"] = asset.created_at;
  out["updated_at"] = asset.updated_at;
  out["status"] = asset.status;
  return out;
}

}  // namespace vardik_lib::assets
