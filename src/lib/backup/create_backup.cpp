/*
 * Archives a workspace in a fixed order: reserve a hidden name beside the target, write the zip
 * there, flush it, rename it over the target, then flush the folder. PartialFile guards the hidden
 * file from its creation to the rename, so each early return in between removes it.
 */
#include "lib/backup/create_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "commands/backup/add_dir_to_zip.h"
#include "commands/backup/heap_top_pad.h"
#include "lib/backup/uuid_v4.h"
#include "lib/backup/zip_archive.h"
#include "lib/os_error.h"

namespace vardik_lib::backup_commands {
namespace fs = std::filesystem;
using namespace vardik_lib::commands::backup;
namespace {

// Removes the unfinished archive on every path that does not rename it into place.
class PartialFile {
 public:
  explicit PartialFile(fs::path path) : path_(std::move(path)) {}
  ~PartialFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  const fs::path& path() const { return path_; }
  // Emptying the path disarms the destructor. After the rename the old name is no longer ours to
  // unlink.
  void kept() { path_.clear(); }

 private:
  fs::path path_;
};

Status sync_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  const int rc = ::fsync(fd);
  // Saved at once, since close may overwrite errno.
  const int err = errno;
  ::close(fd);
  if (rc != 0) return fail(os_error_text(err));
  return {};
}

// An archive without entries: just the end-of-central-directory record. libzip would
// delete the file instead of writing one.
Status write_empty_archive(const fs::path& path) {
  // The bytes not listed are zero, so the entry counts, sizes and comment length all read as 0.
  static const char record[22] = {'P', 'K', 5, 6};
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  const ssize_t n = ::write(fd, record, sizeof record);
  const int err = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof record)) return fail(os_error_text(n < 0 ? err : EIO));
  return {};
}

}  // namespace

Result<std::string> create_backup(const std::string& workspace_path, const std::string& backup_path) {
  const fs::path target(backup_path);
  struct stat existing {};
  // Checked up front because a rename over a folder would fail only after the whole workspace had
  // been packed. stat follows links, so a link to a folder is refused too.
  if (::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return fail(os_error_text(EISDIR));

  // The temporary name does not end in ".zip", so the lister never shows an unfinished archive.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // For "b.zip" the name is ".b.zip.partial-" and the first eight characters of a UUID. It shares
  // the target's folder because rename cannot cross file systems.
  PartialFile partial(folder / ("." + target.filename().string() + ".partial-" + uuid_v4().substr(0, 8)));
  const int fd = ::open(partial.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    // With O_EXCL a failed open may mean that the name belongs to someone else, and the destructor
    // must not unlink that file.
    partial.kept();  // nothing was created
    return fail(os_error_text(err));
  }
  ::close(fd);

  const HeapTopPad pad;
  auto writer = create_zip(partial.path());
  if (!writer) return fail(writer.error());

  const EntryOptions options = backup_entry_options(std::time(nullptr));
  ArchiveSelf self;
  // The target may lie inside the workspace, so the walk is told both names: the archive being
  // replaced and the one being written.
  self.add(target);
  self.add(partial.path());
  const fs::path workspace(workspace_path);
  if (auto added = add_dir_to_zip(**writer, workspace, workspace, self, options); !added) return fail(added.error());

  if ((*writer)->entry_count() == 0) {
    writer->reset();  // dropped unwritten, before the file is written here
    if (auto written = write_empty_archive(partial.path()); !written) return fail(written.error());
  } else if (auto closed = (*writer)->close(); !closed) {
    return fail(closed.error());
  }

  // Must come before the rename: otherwise a crash could leave the final name on contents that had
  // not reached the disk.
  if (auto synced = sync_file(partial.path()); !synced) return fail(synced.error());
  if (::rename(partial.path().c_str(), target.c_str()) != 0) return fail(os_error_text(errno));
  partial.kept();
  // Flushing the folder makes the rename itself last through a crash. A failure here is passed
  // over, since the complete archive is already in place.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return backup_path;
}

}  // namespace vardik_lib::backup_commands
