#include "lib/backup/staged_restore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "commands/file/note_bounds.h"
#include "lib/atomic_file.h"
#include "lib/backup/entry_name.h"
#include "lib/backup/file_moves.h"
#include "lib/backup/move_list.h"
#include "lib/backup/uuid_v4.h"
#include "lib/os_error.h"
#include "lib/real_path.h"

namespace vardik_lib::backup_commands {
namespace fs = std::filesystem;
namespace {

enum class Kind { Folder, File };

// Where an entry's content goes. A folder missing on disk is staged whole, with all the
// archive puts below it, and moved into place in one step; nothing below it needs a look at
// the disk or a way back. Files in folders already there are staged one by one.
enum class Place {
  OnDisk,    // a folder already there, or a file replacing one (kept until the end)
  New,       // a file not there yet, in a folder already there
  InNewTree  // in (or the root of) a folder not there yet
};

struct Planned {
  uint64_t index = 0;
  bool skipped = false;
  fs::path relative;
  Kind kind = Kind::File;
  uint64_t size = 0;
  bool last_for_target = false;  // an earlier entry of the same name is overwritten by a later one
  Place place = Place::OnDisk;
  size_t tree = 0;  // for InNewTree: which one
};

// A folder the workspace lacks, staged whole as the staging folder's entry `number`.
struct NewTree {
  fs::path relative;
  uint64_t number = 0;
};

enum class OnDisk { Missing, Folder, File, Other };

OnDisk look(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return OnDisk::Missing;
  if (S_ISDIR(info.st_mode)) return OnDisk::Folder;
  return S_ISREG(info.st_mode) ? OnDisk::File : OnDisk::Other;
}

// Checks, before anything is written, that every entry can take its place: its folders are
// folders (or missing) on disk and in the archive, a file never meets a folder, a file
// replaces only a regular file (a pipe or a device is never read or written over), and no
// link in the workspace leads a write outside it.
class Plan {
 public:
  // Without `bounds` (a workspace not there yet) nothing can lead out.
  Plan(const fs::path& workspace, const commands::file::NoteBounds* bounds) : workspace_(workspace), bounds_(bounds) {}

  Status add(Planned& entry) {
    const fs::path& relative = entry.relative;
    if (bounds_ != nullptr && relative != ".") {
      if (auto inside = bounds_->check_write(workspace_ / relative); !inside) return inside;
    }
    const Node* parent = &root_;
    fs::path at;
    if (relative != ".") {
      for (auto part = relative.begin(); part != relative.end(); ++part) {
        if (std::next(part) == relative.end()) break;
        at /= *part;
        auto folder = need_folder(at, *parent, entry.index);
        if (!folder) return fail(folder.error());
        parent = *folder;
      }
    }
    const std::string key = relative.generic_string();
    Node* known = find(key);
    if (relative == ".") known = &root_;
    if (known == nullptr) {
      Node node = placed_below(*parent, relative, entry.kind, entry.index);
      if (node.other && entry.kind == Kind::File) return fail("Not a regular file: " + key);
      if (node.other) return fail(os_error_text(EEXIST));
      if (node.kind == Kind::Folder && entry.kind == Kind::File) return fail(os_error_text(EISDIR));
      if (node.kind == Kind::File && entry.kind == Kind::Folder) return fail(os_error_text(EEXIST));
      known = &(nodes_[key] = node);
    } else {
      if (entry.kind == Kind::File && known->kind == Kind::Folder) return fail(os_error_text(EISDIR));
      if (entry.kind == Kind::Folder && known->kind == Kind::File) return fail(os_error_text(EEXIST));
    }
    entry.place = known->place;
    entry.tree = known->tree;
    if (entry.kind == Kind::File) last_file_[key] = &entry;
    return {};
  }

  void mark_last_files() {
    for (auto& [key, entry] : last_file_) entry->last_for_target = true;
  }
  const std::vector<NewTree>& trees() const { return trees_; }

 private:
  struct Node {
    Kind kind = Kind::Folder;
    Place place = Place::OnDisk;
    size_t tree = 0;
    bool other = false;  // on disk, neither a folder nor a regular file
  };

  Node* find(const std::string& key) {
    const auto it = nodes_.find(key);
    return it == nodes_.end() ? nullptr : &it->second;
  }

  // What is at `relative`, below `parent`: below a new folder everything is new, unlooked.
  Node placed_below(const Node& parent, const fs::path& relative, Kind kind, uint64_t index) {
    if (parent.place == Place::InNewTree) return {kind, Place::InNewTree, parent.tree};
    switch (look(workspace_ / relative)) {
      case OnDisk::Folder: return {Kind::Folder, Place::OnDisk};
      case OnDisk::File: return {Kind::File, Place::OnDisk};
      case OnDisk::Other: return {kind, Place::OnDisk, 0, true};
      case OnDisk::Missing: break;
    }
    if (kind == Kind::File) return {kind, Place::New};
    trees_.push_back({relative, index});
    return {kind, Place::InNewTree, trees_.size() - 1};
  }

  Result<const Node*> need_folder(const fs::path& relative, const Node& parent, uint64_t index) {
    const std::string key = relative.generic_string();
    if (const Node* known = find(key)) {
      if (known->kind == Kind::File) return fail(os_error_text(ENOTDIR));
      return known;
    }
    const Node node = placed_below(parent, relative, Kind::Folder, index);
    if (node.kind != Kind::Folder || node.other) return fail(os_error_text(ENOTDIR));
    return &(nodes_[key] = node);
  }

  const fs::path& workspace_;
  const commands::file::NoteBounds* bounds_;
  Node root_;
  std::unordered_map<std::string, Node> nodes_;
  std::unordered_map<std::string, Planned*> last_file_;
  std::vector<NewTree> trees_;
};

Status check_free_space(const fs::path& workspace, uint64_t needed) {
  fs::path at = workspace;
  struct statvfs info {};
  while (::statvfs(at.c_str(), &info) != 0) {
    if (errno != ENOENT || !at.has_parent_path() || at.parent_path() == at) return fail(os_error_text(errno));
    at = at.parent_path();
  }
  const uint64_t available = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  if (needed > available) {
    return fail("Not enough free space to restore the backup: it needs " + std::to_string(needed) + " bytes, " +
                std::to_string(available) + " are available");
  }
  return {};
}

Status write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error_text(errno));
    data += n;
    size -= static_cast<size_t>(n);
  }
  return {};
}

Status extract_to(ZipEntryReader& reader, const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  Status read = reader.read_all([fd](const char* data, size_t size) { return write_all(fd, data, size); });
  if (::close(fd) != 0 && read) return fail(os_error_text(errno));
  return read;
}

// What the move phase changed, so that a failure can put the workspace back as it was.
class Journal {
 public:
  std::vector<fs::path> folders;
  void replaced(fs::path target, fs::path saved) { undo_.push_back({std::move(target), std::move(saved)}); }
  void added(fs::path target) { undo_.push_back({std::move(target), {}}); }
  void moved(fs::path target, fs::path staged) { undo_.push_back({std::move(target), std::move(staged), true}); }
  void roll_back() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
      if (it->folder) ::rename(it->target.c_str(), it->saved.c_str());
      else if (it->saved.empty()) ::unlink(it->target.c_str());
      else (void)move_file(it->saved, it->target);
    }
  }

 private:
  struct Undo {
    fs::path target;
    fs::path saved;
    bool folder = false;
  };
  std::vector<Undo> undo_;
};

// A link the user made to a file is written through, as writing into the file would.
fs::path write_target(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  auto real = real_path(path);
  return real ? std::move(*real) : path;
}

Status put_file_in_place(const fs::path& staged, const fs::path& path, const fs::path& saved, Journal& journal) {
  const fs::path target = write_target(path);
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) {
    if (!S_ISREG(existing.st_mode)) return fail("Not a regular file: " + target.string());
    // Keep the old file until the whole restore has succeeded.
    if (::link(target.c_str(), saved.c_str()) != 0) {
      if (auto copied = copy_file_bytes(target, saved, existing.st_mode & 07777); !copied) return copied;
    }
    journal.replaced(target, saved);
    ::chmod(staged.c_str(), existing.st_mode & 07777);
    return move_file(staged, target);
  }
  if (auto moved = move_file(staged, target); !moved) return moved;
  journal.added(target);
  return {};
}

// The staging folder, locked (flock) for as long as its restore runs, so that finishing an
// interrupted restore never takes one that is still going on.
class Staging {
 public:
  ~Staging() { remove(); }
  void remove() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
    path_.clear();
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
  }
  Status create(const fs::path& workspace) {
    const fs::path path = workspace / (std::string(kStagingPrefix) + uuid_v4());
    if (::mkdir(path.c_str(), 0700) != 0) return fail(os_error_text(errno));
    path_ = path;
    lock_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) return fail(os_error_text(errno));
    return {};
  }
  const fs::path& path() const { return path_; }
  fs::path file(uint64_t index) const { return path_ / std::to_string(index); }
  fs::path saved(size_t n) const { return path_ / ("old-" + std::to_string(n)); }
  // From the commit on an interrupted restore is finished rather than dropped: the staged
  // files are made durable first.
  Status commit(const std::string& moves) {
    if (::syncfs(lock_) != 0) return fail(os_error_text(errno));
    return write_file_atomic(path_ / kMovesName, moves);
  }

 private:
  fs::path path_;
  int lock_ = -1;
};

// The folders of the new trees as they are made in the staging folder, each made once.
class StagedFolders {
 public:
  StagedFolders(const Staging& staging, const std::vector<NewTree>& trees) : staging_(staging), trees_(trees) {}

  // The staged path of `entry` (in a new tree), its folders made.
  Result<fs::path> place(const Planned& entry) {
    const NewTree& tree = trees_[entry.tree];
    const fs::path root = staging_.file(tree.number);
    const fs::path below = entry.relative.lexically_relative(tree.relative);
    const fs::path path = below == "." ? root : root / below;
    if (auto made = make(entry.kind == Kind::Folder ? path : path.parent_path()); !made) return fail(made.error());
    return path;
  }

 private:
  Status make(const fs::path& folder) {
    if (made_.contains(folder.native())) return {};
    if (folder.parent_path() != staging_.path()) {
      if (auto parent = make(folder.parent_path()); !parent) return parent;
    }
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return fail(os_error_text(errno));
    made_.insert(folder.native());
    return {};
  }

  const Staging& staging_;
  const std::vector<NewTree>& trees_;
  std::unordered_set<std::string> made_;
};

Status discard(const char*, size_t) { return {}; }

bool moves_alone(const Planned& entry) {
  return !entry.skipped && entry.kind == Kind::File && entry.last_for_target && entry.place != Place::InNewTree;
}

// An archive of folders alone: they are made, and removed again if one cannot be.
Status make_folders_only(const std::vector<Planned>& entries, const fs::path& workspace) {
  std::vector<fs::path> made;
  for (const Planned& entry : entries) {
    if (entry.skipped) continue;
    const fs::path target = entry.relative == "." ? workspace : workspace / entry.relative;
    if (auto step = create_folders(target, made); !step) {
      remove_created_folders(made);
      return step;
    }
  }
  return {};
}

}  // namespace

Status restore_entries(ZipReader& archive, const fs::path& workspace, const std::function<void()>& done_reading) {
  const int64_t count = archive.entry_count();
  if (count <= 0) return {};

  std::vector<Planned> entries(static_cast<size_t>(count));
  const bool workspace_there = path_present(workspace);
  const commands::file::NoteBounds planned_bounds(workspace);
  Plan plan(workspace, workspace_there ? &planned_bounds : nullptr);
  uint64_t needed = 0;
  bool any_file = false;
  for (uint64_t i = 0; i < static_cast<uint64_t>(count); ++i) {
    auto stat = archive.entry(i);
    if (!stat) return fail(stat.error());
    Planned& entry = entries[i];
    entry.index = i;
    const std::string_view name = stat->name;
    if (leaves_workspace(name)) {
      entry.skipped = true;
      continue;
    }
    entry.kind = (name.ends_with('/') || name.ends_with('\\')) ? Kind::Folder : Kind::File;
    entry.relative = entry_relative_path(name);
    // An archive never plants a staging folder of its own: opening the workspace would carry out its moves.
    if (in_staging_folder(entry.relative)) {
      entry.skipped = true;
      continue;
    }
    entry.size = stat->size;
    if (auto added = plan.add(entry); !added) return added;
    if (entry.kind == Kind::File) {
      needed += entry.size;
      any_file = true;
    }
  }
  plan.mark_last_files();
  if (auto space = check_free_space(workspace, needed); !space) return space;
  if (!any_file) return make_folders_only(entries, workspace);

  // Extract into the staging folder. The workspace folder itself may have to be made first.
  std::vector<fs::path> made_for_staging;
  Staging staging;
  const auto give_up = [&](std::string text) {
    staging.remove();
    remove_created_folders(made_for_staging);
    return fail(std::move(text));
  };
  if (auto made = create_folders(workspace, made_for_staging); !made) return give_up(made.error());
  if (auto created = staging.create(workspace); !created) return give_up(created.error());
  StagedFolders staged_folders(staging, plan.trees());
  for (Planned& entry : entries) {
    if (entry.skipped) continue;
    if (entry.kind == Kind::Folder) {
      if (entry.place != Place::InNewTree) continue;
      if (auto made = staged_folders.place(entry); !made) return give_up(made.error());
      continue;
    }
    auto reader = archive.open_entry(entry.index);
    if (!reader) return give_up(reader.error());
    Status extracted;
    if (!entry.last_for_target) {
      extracted = (*reader)->read_all(discard);
    } else if (entry.place == Place::InNewTree) {
      auto path = staged_folders.place(entry);
      extracted = path ? extract_to(**reader, *path) : fail(path.error());
    } else {
      extracted = extract_to(**reader, staging.file(entry.index));
    }
    if (!extracted) return give_up(extracted.error());
  }

  if (done_reading) done_reading();

  std::string moves;
  for (const NewTree& tree : plan.trees()) add_move(moves, 'T', tree.number, tree.relative);
  for (const Planned& entry : entries) {
    if (moves_alone(entry)) add_move(moves, 'F', entry.index, entry.relative);
  }
  if (auto committed = staging.commit(moves); !committed) return give_up(committed.error());

  // Everything is checked: move it into place, the new folders whole.
  const commands::file::NoteBounds bounds(workspace);
  Journal journal;
  journal.folders = made_for_staging;
  const auto undo = [&](const Status& step) {
    journal.roll_back();
    staging.remove();
    remove_created_folders(journal.folders);
    return fail(step.error());
  };
  for (const NewTree& tree : plan.trees()) {
    const fs::path target = workspace / tree.relative;
    const fs::path staged = staging.file(tree.number);
    // Looked at again: a link may have been put on the way since the plan.
    if (auto inside = bounds.check_write(target); !inside) return undo(inside);
    if (::rename(staged.c_str(), target.c_str()) != 0) return undo(fail(os_error_text(errno)));
    journal.moved(target, staged);
  }
  size_t saved = 0;
  for (const Planned& entry : entries) {
    if (!moves_alone(entry)) continue;
    const fs::path target = workspace / entry.relative;
    if (auto inside = bounds.check_write(target); !inside) return undo(inside);
    Status step;
    if (entry.place == Place::New) {
      step = move_file(staging.file(entry.index), target);
      if (step) journal.added(target);
    } else {
      step = put_file_in_place(staging.file(entry.index), target, staging.saved(saved++), journal);
    }
    if (!step) return undo(step);
  }
  return {};
}

}  // namespace vardik_lib::backup_commands
