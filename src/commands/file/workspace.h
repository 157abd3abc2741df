#pragma once
// The workspace skeleton and its settings file.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "lib/result.h"

namespace vardik_lib::commands::file {

// Creates notes, assets and backups where missing, and a default settings.json where none is.
Status init_workspace(const std::string& workspace);

// The value settings.json holds, or {} when there is none.
Result<nlohmann::json> read_workspace_settings(const std::string& workspace);

Status save_workspace_settings(const std::string& workspace, const nlohmann::json& settings);

// <home>/vardik-workspace/images, whatever workspace is open; neither created nor tested.
Result<std::string> get_default_image_dir();

Status ensure_image_dir(const std::string& image_dir);

// Creates a folder with its missing parents unless something is already there.
Status create_folder_if_missing(const std::filesystem::path& folder);

}  // namespace vardik_lib::commands::file
