#pragma once
// Extracts an open archive over a workspace without ever leaving it half-restored: every entry
// is first extracted, size- and CRC-checked, into a staging folder inside the workspace; only
// then are the files (and folders the workspace lacks, whole) moved into place, and a failure
// while moving puts back what was there.
// Files the archive lacks are left alone; names that would leave the workspace are skipped. A
// link in the workspace is written through only where it stays inside (the notes folder may
// lie elsewhere); one leading outside refuses the restore before anything is written.
#include <filesystem>
#include <functional>

#include "lib/backup/beneath.h"
#include "lib/backup/zip_archive.h"
#include "lib/result.h"

namespace vardik_lib::backup_commands {

// `done_reading` is called once every entry has been read, before the moves are committed.
Status restore_entries(ZipReader& archive, const std::filesystem::path& workspace,
                       const std::function<void()>& done_reading = {});

// A restore cut off by a crash leaves its staging folder in the workspace. One cut off before
// every entry was extracted never touched the workspace: its folder is removed. One cut off
// while moving files into place is finished, so the workspace ends fully restored. A list of
// moves that names anything but its own staged entries and places below the workspace
// reached without links is refused whole: nothing moves and the folder stays.
Status finish_interrupted_restores(const std::filesystem::path& workspace);
Status finish_interrupted_restores(const std::filesystem::path& workspace, Resolver resolver);

}  // namespace vardik_lib::backup_commands
