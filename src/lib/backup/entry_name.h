#pragma once
// Where an archive entry would land in the workspace.
#include <filesystem>
#include <optional>
#include <string_view>

namespace vardik_lib::backup_commands {

// True when the name, read with "/" and "\" both as separators, is absolute (a leading
// separator or a drive letter and colon) or climbs above its starting folder with "..".
bool leaves_workspace(std::string_view name);

// The entry's path relative to the workspace, "\" turned into "/" and "." and ".." resolved;
// "." for the workspace itself. Only for names that stay inside.
std::filesystem::path entry_relative_path(std::string_view name);

}  // namespace vardik_lib::backup_commands
