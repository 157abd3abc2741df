#pragma once
// Folders and names below a workspace folder, reached without following any symbolic link:
// names that were planted in the workspace can never lead a write outside it.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lib/file_descriptor.h"
#include "lib/result.h"

namespace vardik_lib::backup_commands {

using Fd = FileDescriptor;

// How a name is resolved: in one call by the kernel (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS), or one component at a time with O_NOFOLLOW where the kernel lacks it.
enum class Resolver { Kernel, Walk };
Resolver best_resolver();

// Opens the folder `relative` (no "..", not absolute; "." or empty is `root` itself) below
// `root`. The answer is the errno: ELOOP for a link on the way, ENOTDIR for a non-folder.
std::pair<Fd, int> open_folder_beneath(int root, const std::filesystem::path& relative, Resolver resolver);

// What would stop a file being put at `relative` below `root`, if anything: a link or a
// non-folder on the way, or in its place something other than a regular file (or, for a
// folder, other than a folder). Missing folders on the way are fine: they can be made.
enum class Leaf { File, Folder, Absent };
Status check_place_beneath(int root, const std::filesystem::path& relative, Leaf leaf, Resolver resolver);

// Opens the folder `relative` below `root`, making the missing ones (each added to `made`,
// outermost first) and following no link.
Result<Fd> make_folders_beneath(int root, const std::filesystem::path& relative, Resolver resolver,
                                std::vector<std::filesystem::path>& made);

// Opens a regular file for reading (through links), never blocking on a pipe or a device.
Result<Fd> open_regular_file(const std::filesystem::path& path);

// Reads a regular file at `name` in the folder `folder`: never a link, never blocking on a pipe.
// Its errors start with `name`.
Result<std::string> read_regular_file_at(int folder, const char* name);

}  // namespace vardik_lib::backup_commands
