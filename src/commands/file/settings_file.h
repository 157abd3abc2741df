#pragma once
// The text form of settings.json: keys in byte order at every depth, two-space indent,
// LF line ends, no final LF, numbers as received. Reading skips any number of BOMs.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::commands::file {

// What a new workspace gets.
nlohmann::json default_workspace_settings();

Result<std::string> settings_text(const nlohmann::json& settings);

// Bytes of settings.json -> the one JSON value they hold (UTF-8 checked first).
Result<nlohmann::json> parse_settings_text(std::string_view bytes);

}  // namespace vardik_lib::commands::file
