#pragma once
// Files the program writes into a workspace on its own, with no user asking (settings.json,
// app.db). A workspace prepared by someone else may hold a link there to another program's
// file, or a FIFO that would stall the open.
#include <filesystem>
#include <string>

#include "lib/result.h"

namespace vardik_lib {

enum class LinkUse { Read, Write };
// "Refusing to write through a link that leads outside the workspace: FILE -> DESTINATION",
// or "read" for a read.
std::string outside_link_text(LinkUse use, const std::filesystem::path& file, const std::filesystem::path& destination);

// Refuses `file` (an entry of `workspace`) when it is a link whose destination lies outside
// the workspace, or a FIFO, device or socket. Nothing there, a regular file, a folder (the
// writer answers for that) and a link within the workspace pass.
Status check_own_workspace_file(const std::filesystem::path& workspace, const std::filesystem::path& file);

}  // namespace vardik_lib
