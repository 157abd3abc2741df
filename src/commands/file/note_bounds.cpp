/*
 * Decides whether a path, once its links are resolved, still lies in the workspace or its notes
 * folder, and guards reads, writes and folder access with that answer. The constructor resolves
 * both roots once. Each check then compares a resolved destination with them through contains, and
 * refuse_outside turns a miss into an error. Reads and folder opens resolve the open descriptor
 * through /proc, so the check concerns the very thing that is used afterwards.
 */
#include "commands/file/note_bounds.h"

#include <fcntl.h>

#include <cerrno>

#include "commands/file/note_files.h"
#include "commands/file/whole_file.h"
#include "lib/os_error.h"
#include "lib/path_text.h"
#include "lib/own_workspace_file.h"
#include "lib/real_path.h"

namespace vardik_lib::commands::file {
namespace {

namespace fs = std::filesystem;

bool inside_or_at(const fs::path& path, const fs::path& folder) { return path == folder || strictly_inside(path, folder); }

Result<fs::path> real_path_of_open(int fd) { return real_path(path_in_open_folder(fd, {})); }

}  // namespace

// Descriptor 7 and "a.md" give /proc/self/fd/7/a.md. An empty name gives the folder's own entry,
// without the trailing slash that joining an empty path would add.
fs::path path_in_open_folder(int folder_fd, const fs::path& name) {
  const fs::path folder = "/proc/self/fd/" + std::to_string(folder_fd);
  return name.empty() ? folder : folder / name;
}

NoteBounds::NoteBounds(const fs::path& workspace)
    : workspace_(real_path_or_empty(workspace)), notes_(real_path_or_empty(workspace / "notes")) {}

// The workspace folder itself does not count as inside, the notes folder does. A root that could
// not be resolved is empty and matches nothing.
bool NoteBounds::contains(const fs::path& real) const {
  return (!workspace_.empty() && strictly_inside(real, workspace_)) || (!notes_.empty() && inside_or_at(real, notes_));
}

// Only real is judged; full serves the error text.
Status NoteBounds::refuse_outside(const fs::path& full, const fs::path& real, bool write) const {
  if (contains(real)) return {};
  return fail(outside_link_text(write ? LinkUse::Write : LinkUse::Read, full, real));
}

Status NoteBounds::check_write(const fs::path& full) const {
  auto destination = where_path_leads(full);
  // What cannot be resolved is answered by the access itself.
  if (!destination) return {};
  return refuse_outside(full, *destination, true);
}

WritePlaceCheck NoteBounds::write_place(const fs::path& full) const {
  // The returned check holds this, so the NoteBounds must outlive it; full is copied.
  return [this, full](const fs::path& destination) { return refuse_outside(full, destination, true); };
}

Result<std::string> NoteBounds::read_bytes(const fs::path& full) const {
  // Nothing outside is opened at all (a device may act on an open); the check on what was
  // opened catches a link put in place after this look.
  if (auto destination = where_path_leads(full)) {
    if (auto inside = refuse_outside(full, *destination, false); !inside) return fail(inside.error());
  }
  auto fd = open_without_blocking(full);
  if (!fd) return fail(std::move(fd.error().text));
  auto real = real_path_of_open(fd->get());
  if (!real) return fail(real.error());
  if (auto inside = refuse_outside(full, *real, false); !inside) return fail(inside.error());
  // Reads from the descriptor just checked; opening the path again could reach another file.
  auto bytes = read_opened_file(*fd, full, kNoSizeLimit);
  if (!bytes) return fail(std::move(bytes.error().text));
  return std::move(*bytes);
}

Result<std::string> NoteBounds::read_text(const fs::path& full) const {
  auto bytes = read_bytes(full);
  if (bytes && !is_valid_utf8(*bytes)) return fail(std::string(kNotUtf8));
  return bytes;
}

Status NoteBounds::replace_unchanged(const fs::path& full, std::string_view read, std::string_view content) const {
  auto replaced = replace_file_if(full, content, [read](std::string_view held) -> Result<bool> { return held == read; },
                                  write_place(full));
  if (!replaced) return fail(replaced.error());
  if (!*replaced) return fail(std::string(kNoteChangedOnDisk));
  return {};
}

Result<FileDescriptor> NoteBounds::open_folder_of(const fs::path& full) const {
  // A trailing slash leaves no file name: for notes/sub/ the entry is notes/sub and the folder to
  // open is notes.
  const fs::path entry = full.has_filename() ? full : full.parent_path();
  const fs::path folder = entry.parent_path();
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return fail(os_error_text(errno));
  auto real = real_path_of_open(fd.get());
  if (!real) return fail(real.error());
  if (auto inside = refuse_outside(folder, *real, true); !inside) return fail(inside.error());
  return fd;
}

}  // namespace vardik_lib::commands::file
