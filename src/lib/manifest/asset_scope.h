#pragma once
// Which local files the page may show through the asset scheme: anything strictly below
// the home, application-data or resource folder, judged on canonical paths.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace vardik_lib::manifest {

// The scope as the manifest writes it: "$HOME/**", "$APPDATA/**", "$RESOURCE/**".
std::vector<std::string> asset_scope_patterns();

struct ScopeFolders {
  std::filesystem::path home;
  std::filesystem::path app_data;
  std::filesystem::path resource;
};

// $HOME (or the password database), $XDG_DATA_HOME or ~/.local/share plus the identifier,
// and the folder of the running executable.
ScopeFolders current_scope_folders(std::string_view identifier);

// `encoded` is what follows "asset://localhost/": one percent-encoded absolute path.
// Refuses bad escapes, NUL bytes, relative paths, missing files and anything whose
// canonical form (links resolved) is not strictly below a canonical scope folder.
Result<std::filesystem::path> resolve_asset_path(std::string_view encoded, const ScopeFolders& folders);

}  // namespace vardik_lib::manifest
