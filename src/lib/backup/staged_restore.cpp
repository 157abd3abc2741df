#include "lib/backup/staged_restore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/backup/entry_name.h"
#include "lib/backup/entry_reader.h"
#include "lib/backup/file_moves.h"
#include "commands/file/whole_file.h"
#include "lib/atomic_file.h"
#include "lib/backup/uuid_v4.h"
#include "lib/os_error.h"

namespace vardik_lib::backup_commands {
namespace fs = std::filesystem;
namespace {

enum class Kind { Folder, File };

struct Planned {
  zip_uint64_t index = 0;
  bool skipped = false;
  fs::path relative;
  Kind kind = Kind::File;
  uint64_t size = 0;
  bool last_for_target = false;  // an earlier entry of the same name is overwritten by a later one
};

std::optional<bool> disk_is_folder(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return S_ISDIR(info.st_mode);
}

// Checks, before anything is written, that every entry can take its place: its folders are
// folders (or missing) on disk and in the archive, and a file never meets a folder.
class Plan {
 public:
  explicit Plan(const fs::path& workspace) : workspace_(workspace) {}

  Status add(Planned& entry) {
    fs::path at;
    const fs::path& relative = entry.relative;
    if (relative != ".") {
      for (auto part = relative.begin(); part != relative.end(); ++part) {
        if (std::next(part) == relative.end()) break;
        at /= *part;
        if (auto folder = need_folder(at); !folder) return folder;
      }
    }
    const std::string key = relative.generic_string();
    const auto known = kinds_.find(key);
    std::optional<bool> is_folder;
    if (known != kinds_.end()) is_folder = known->second == Kind::Folder;
    else if (relative == ".") is_folder = true;
    else is_folder = disk_is_folder(workspace_ / relative);
    if (entry.kind == Kind::File && is_folder == true) return fail(os_error_text(EISDIR));
    if (entry.kind == Kind::Folder && is_folder == false) return fail(os_error_text(EEXIST));
    kinds_[key] = entry.kind;
    if (entry.kind == Kind::File) last_file_[key] = &entry;
    return {};
  }

  void mark_last_files() {
    for (auto& [key, entry] : last_file_) entry->last_for_target = true;
  }

 private:
  Status need_folder(const fs::path& relative) {
    const std::string key = relative.generic_string();
    const auto known = kinds_.find(key);
    if (known != kinds_.end()) {
      if (known->second == Kind::File) return fail(os_error_text(ENOTDIR));
      return {};
    }
    if (disk_is_folder(workspace_ / relative) == false) return fail(os_error_text(ENOTDIR));
    kinds_[key] = Kind::Folder;
    return {};
  }

  const fs::path& workspace_;
  std::map<std::string, Kind> kinds_;
  std::map<std::string, Planned*> last_file_;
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

Status extract_to(EntryReader& reader, const fs::path& path) {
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
  void roll_back() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
      if (it->saved.empty()) ::unlink(it->target.c_str());
      else (void)move_file(it->saved, it->target);
    }
  }

 private:
  struct Undo {
    fs::path target;
    fs::path saved;
  };
  std::vector<Undo> undo_;
};

// A link the user made to a file is written through, as writing into the file would.
fs::path write_target(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  return ec ? path : real;
}

Status put_file_in_place(const fs::path& staged, const fs::path& path, const fs::path& saved, Journal& journal) {
  const fs::path target = write_target(path);
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) {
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

constexpr std::string_view kStagingPrefix = ".vardik-restore-";
constexpr const char* kMovesName = "moves";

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
  fs::path file(zip_uint64_t index) const { return path_ / std::to_string(index); }
  fs::path saved(size_t n) const { return path_ / ("old-" + std::to_string(n)); }
  // The list of moves, written once every entry is extracted: from then on an interrupted
  // restore is finished rather than dropped. The staged files are made durable first.
  Status commit(const std::string& moves) {
    if (::syncfs(lock_) != 0) return fail(os_error_text(errno));
    return write_file_atomic(path_ / kMovesName, moves);
  }

 private:
  fs::path path_;
  int lock_ = -1;
};

bool in_staging_folder(const fs::path& relative) {
  return !relative.empty() && relative.begin()->string().starts_with(kStagingPrefix);
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// One move a line of its own: "F" or "D", the staged file's number, the relative target,
// NUL-terminated (entry names cannot hold a NUL; they can hold a line feed).
void add_move(std::string& moves, const Planned& entry) {
  moves += entry.kind == Kind::Folder ? 'D' : 'F';
  moves += std::to_string(entry.index);
  moves += ':';
  moves += entry.relative.generic_string();
  moves += '\0';
}

// Carries out the moves of a staging folder left by a restore that was cut off after its commit.
Status finish_moves(const fs::path& workspace, const fs::path& folder, std::string_view moves) {
  std::vector<fs::path> made;
  while (!moves.empty()) {
    const size_t end = moves.find('\0');
    if (end == std::string_view::npos) break;
    const std::string_view record = moves.substr(0, end);
    moves.remove_prefix(end + 1);
    const size_t colon = record.find(':');
    if (record.size() < 2 || colon == std::string_view::npos) continue;
    // The list lies in the workspace, where anyone could have put one: a move that names no
    // staged file of its own or leads out of the workspace is not carried out.
    const std::string_view name = record.substr(colon + 1);
    if (!all_digits(record.substr(1, colon - 1)) || name.empty() || leaves_workspace(name)) continue;
    const fs::path relative = entry_relative_path(name);
    if (in_staging_folder(relative)) continue;
    const fs::path target = relative == "." ? workspace : workspace / relative;
    if (record[0] == 'D') {
      if (auto step = create_folders(target, made); !step) return step;
      continue;
    }
    const fs::path staged = folder / std::string(record.substr(1, colon - 1));
    struct stat info {};
    if (::lstat(staged.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;  // already in place
    if (auto step = create_folders(target.parent_path(), made); !step) return step;
    const fs::path in_place = write_target(target);
    if (::stat(in_place.c_str(), &info) == 0) ::chmod(staged.c_str(), info.st_mode & 07777);
    if (auto step = move_file(staged, in_place); !step) return step;
  }
  return {};
}

Status discard(const char*, size_t) { return {}; }

}  // namespace

Status restore_entries(zip_t* archive, const fs::path& workspace) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count <= 0) return {};

  std::vector<Planned> entries(static_cast<size_t>(count));
  Plan plan(workspace);
  uint64_t needed = 0;
  bool any_file = false;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, i, 0, &stat) != 0) return fail(zip_error_strerror(zip_get_error(archive)));
    Planned& entry = entries[i];
    entry.index = i;
    const std::string_view name = stat.name ? stat.name : "";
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
    entry.size = stat.size;
    if (auto added = plan.add(entry); !added) return added;
    if (entry.kind == Kind::File) {
      needed += entry.size;
      any_file = true;
    }
  }
  plan.mark_last_files();
  if (auto space = check_free_space(workspace, needed); !space) return space;

  // Extract into the staging folder. The workspace folder itself may have to be made first.
  std::vector<fs::path> made_for_staging;
  Staging staging;
  const auto give_up = [&](std::string text) {
    staging.remove();
    remove_created_folders(made_for_staging);
    return fail(std::move(text));
  };
  if (any_file) {
    if (auto made = create_folders(workspace, made_for_staging); !made) return give_up(made.error());
    if (auto created = staging.create(workspace); !created) return give_up(created.error());
  }
  for (Planned& entry : entries) {
    auto reader = EntryReader::open(archive, entry.index);
    if (!reader) return give_up(reader.error());
    if (entry.skipped || entry.kind == Kind::Folder) continue;
    const Status extracted = entry.last_for_target ? extract_to(*reader, staging.file(entry.index))
                                                   : reader->read_all(discard);
    if (!extracted) return give_up(extracted.error());
  }

  std::string moves;
  for (const Planned& entry : entries) {
    if (entry.skipped || (entry.kind == Kind::File && !entry.last_for_target)) continue;
    add_move(moves, entry);
  }
  if (any_file) {
    if (auto committed = staging.commit(moves); !committed) return give_up(committed.error());
  }

  // Everything is checked: move it into place.
  Journal journal;
  journal.folders = made_for_staging;
  size_t saved = 0;
  for (const Planned& entry : entries) {
    if (entry.skipped || (entry.kind == Kind::File && !entry.last_for_target)) continue;
    const fs::path target = entry.relative == "." ? workspace : workspace / entry.relative;
    Status step = create_folders(entry.kind == Kind::Folder ? target : target.parent_path(), journal.folders);
    if (step && entry.kind == Kind::File) {
      step = put_file_in_place(staging.file(entry.index), target, staging.saved(saved++), journal);
    }
    if (!step) {
      journal.roll_back();
      staging.remove();
      remove_created_folders(journal.folders);
      return fail(step.error());
    }
  }
  return {};
}

Status finish_interrupted_restores(const fs::path& workspace) {
  DIR* listing = ::opendir(workspace.c_str());
  if (listing == nullptr) return errno == ENOENT || errno == ENOTDIR ? Status{} : fail(os_error_text(errno));
  std::vector<fs::path> folders;
  while (const dirent* entry = ::readdir(listing)) {
    if (std::string_view(entry->d_name).starts_with(kStagingPrefix)) folders.push_back(workspace / entry->d_name);
  }
  ::closedir(listing);
  for (const fs::path& folder : folders) {
    const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0) continue;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {  // a restore still running
      ::close(lock);
      continue;
    }
    Status finished;
    if (path_present(folder / kMovesName)) {
      auto moves = commands::file::read_whole_file(folder / kMovesName);
      finished = moves ? finish_moves(workspace, folder, *moves) : fail(moves.error());
    }
    // Without a list of moves the restore never touched the workspace: the copy is dropped.
    if (finished) {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
    ::close(lock);
    if (!finished) return fail("Could not finish an interrupted restore: " + finished.error());
  }
  return {};
}

}  // namespace vardik_lib::backup_commands
