#pragma once
// A note path names a note or category folder relative to the workspace's `notes` folder.
// It must stay strictly inside that folder: not empty, not absolute, no root, no "..".
#include <filesystem>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::commands::file {

// workspace + "notes" + note path, or the refusal's text.
Result<std::filesystem::path> resolve_note_path(std::string_view workspace, std::string_view note_path);

}  // namespace vardik_lib::commands::file
