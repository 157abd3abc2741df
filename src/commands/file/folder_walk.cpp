/*
 * Lists a folder through a directory descriptor, queries each wanted entry relative to it, and
 * walks trees by recursing over such listings. The path-based listing opens the folder and adds
 * paths to what the descriptor-based one finds. One chain of folder identities is shared by the
 * whole recursion: a folder is put on it before its visit and taken off after its contents. A
 * listing is complete before its first entry is visited, so no directory stream stays open while
 * the walk descends.
 */
#include "commands/file/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lib/os_error.h"

namespace vardik_lib::commands::file {
namespace {

// Some file systems answer DT_UNKNOWN for their entries, so the caller must be ready to learn the
// type from a query instead.
OwnKind kind_of_dirent(unsigned char type) {
  switch (type) {
    case DT_DIR: return OwnKind::Folder;
    case DT_REG: return OwnKind::File;
    case DT_LNK: return OwnKind::Link;
    case DT_UNKNOWN: return OwnKind::Unknown;
    default: return OwnKind::Other;
  }
}

OwnKind kind_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return OwnKind::Folder;
  if (S_ISREG(mode)) return OwnKind::File;
  if (S_ISLNK(mode)) return OwnKind::Link;
  return OwnKind::Other;
}

int64_t nanoseconds(const struct statx_timestamp& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }

// Owns the directory stream and closes it, together with its descriptor, on every way out of the
// listing. Copying is deleted because two owners would close the same stream twice.
class DirHandle {
 public:
  explicit DirHandle(DIR* dir) : dir_(dir) {}
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  ~DirHandle() {
    if (dir_) ::closedir(dir_);
  }
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// Fills times and identity from the entry itself, then follows a link for the folder test.
Status query_entry(int dir_fd, FolderEntry& entry) {
  struct statx own {};
  constexpr unsigned mask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME;
  // The name is resolved inside dir_fd, whatever the current directory is, and AT_SYMLINK_NOFOLLOW
  // makes a link describe itself.
  if (::statx(dir_fd, entry.name.c_str(), AT_SYMLINK_NOFOLLOW, mask, &own) != 0) return fail(os_error_text(errno));
  entry.own_kind = kind_of_mode(own.stx_mode);
  entry.modified_ns = nanoseconds(own.stx_mtime);
  // stx_mask tells which fields were really filled in, so the birth time is read only when its bit
  // is set.
  entry.created_ns = (own.stx_mask & STATX_BTIME) ? nanoseconds(own.stx_btime) : entry.modified_ns;
  entry.is_dir = S_ISDIR(own.stx_mode);
  entry.size = own.stx_size;
  entry.device = makedev(own.stx_dev_major, own.stx_dev_minor);
  entry.inode = own.stx_ino;
  entry.target_kind = entry.own_kind;
  if (entry.own_kind != OwnKind::Link) return {};
  // A failing stat, as for a dangling link, is not an error: the target stays Unknown, and size,
  // device and inode remain those of the link itself.
  entry.target_kind = OwnKind::Unknown;
  struct stat target {};
  if (::fstatat(dir_fd, entry.name.c_str(), &target, 0) == 0) {
    entry.target_kind = kind_of_mode(target.st_mode);
    entry.is_dir = S_ISDIR(target.st_mode);
    entry.size = static_cast<uint64_t>(target.st_size);
    entry.device = target.st_dev;
    entry.inode = target.st_ino;
  }
  return {};
}

Status walk_below(const std::filesystem::path& folder, FolderChain& chain, const WalkVisitor& visit,
                  const EntryFilter& keep) {
  auto entries = list_folder(folder, keep);
  if (!entries) return fail(entries.error());
  for (const FolderEntry& entry : *entries) {
    // With a/b/link leading back to a, the link carries a's device and inode, which are already on
    // the chain, so it is passed over before the visitor sees it.
    if (entry.is_dir && !chain.enter(entry.device, entry.inode)) continue;
    auto descend = visit(entry);
    Status below;
    if (descend && *descend && entry.is_dir) below = walk_below(entry.path, chain, visit, keep);
    // Runs before either failure is looked at, so that every successful enter has its one leave,
    // even when the visitor or the walk below failed.
    if (entry.is_dir) chain.leave();
    if (!descend) return fail(descend.error());
    if (!below) return below;
  }
  return {};
}

}  // namespace

Result<std::vector<FolderEntry>> list_folder_at(int dir_fd, const EntryFilter& keep) {
  // The listing reads through its own descriptor, so that closing it leaves the caller's.
  const int own_fd = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (own_fd < 0) return fail(os_error_text(errno));
  DIR* opened = ::fdopendir(own_fd);
  if (!opened) {
    // close may overwrite errno, so the cause is saved first.
    const int error = errno;
    ::close(own_fd);
    return fail(os_error_text(error));
  }
  // The stream now owns own_fd, which stays usable for the queries until dir is destroyed.
  DirHandle dir(opened);
  std::vector<FolderEntry> entries;
  for (;;) {
    // readdir answers null both at the end and on failure. Only errno tells the two apart, so it
    // is cleared before each call.
    errno = 0;
    const struct dirent* item = ::readdir(dir.get());
    if (!item) {
      if (errno != 0) return fail(os_error_text(errno));
      break;
    }
    const std::string_view name(item->d_name);
    if (name == "." || name == "..") continue;
    const OwnKind listed = kind_of_dirent(item->d_type);
    // An entry turned away here is never queried, so one that cannot be read does not fail the
    // listing.
    if (keep && !keep(name, listed)) continue;
    FolderEntry entry;
    entry.name = std::string(name);
    if (auto queried = query_entry(own_fd, entry); !queried) return fail(queried.error());
    // The listing did not know the type; now that it is known, ask again.
    if (listed == OwnKind::Unknown && keep && !keep(name, entry.own_kind)) continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder, const EntryFilter& keep) {
  // O_DIRECTORY makes the open itself fail on anything but a folder.
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (dir_fd < 0) return fail(os_error_text(errno));
  auto entries = list_folder_at(dir_fd, keep);
  ::close(dir_fd);
  if (entries) {
    for (FolderEntry& entry : *entries) entry.path = folder / entry.name;
  }
  return entries;
}

bool FolderChain::enter(dev_t device, ino_t inode) {
  const auto id = std::make_pair(device, inode);
  // The chain holds only the folders between the root and the current one, so the search is no
  // longer than the walk is deep. The same folder reached again by a separate branch is entered
  // again.
  if (std::find(chain_.begin(), chain_.end(), id) != chain_.end()) return false;
  chain_.push_back(id);
  return true;
}

// Pushes without searching, since the root is meant to be the first folder on the chain.
Status FolderChain::enter_root(int root_fd) {
  struct stat info {};
  if (::fstat(root_fd, &info) != 0) return fail(os_error_text(errno));
  chain_.emplace_back(info.st_dev, info.st_ino);
  return {};
}

Status FolderChain::enter_root(const std::filesystem::path& root) {
  struct stat info {};
  // stat follows links, so a root given as a link is recorded by its target's identity, the same
  // one that entries leading there carry.
  if (::stat(root.c_str(), &info) != 0) return fail(os_error_text(errno));
  chain_.emplace_back(info.st_dev, info.st_ino);
  return {};
}

Status walk_folder(const std::filesystem::path& root, const WalkVisitor& visit, const EntryFilter& keep) {
  FolderChain chain;
  // Without the root on the chain, a link back to it would be walked once more before the repeat
  // was noticed.
  if (auto entered = chain.enter_root(root); !entered) return entered;
  return walk_below(root, chain, visit, keep);
}

}  // namespace vardik_lib::commands::file
