#pragma once
// Extracts an open archive over a workspace without ever leaving it half-restored: every entry
// is first extracted, size- and CRC-checked, into a staging folder inside the workspace; only
// then are the files moved into place, and a failure while moving puts back what was there.
// Files the archive lacks are left alone; names that would leave the workspace are skipped.
#include <zip.h>

#include <filesystem>

#include "lib/result.h"

namespace vardik_lib::backup_commands {

Status restore_entries(zip_t* archive, const std::filesystem::path& workspace);

}  // namespace vardik_lib::backup_commands
