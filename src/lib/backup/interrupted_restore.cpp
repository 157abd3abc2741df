// Finishing a restore that a crash cut off. Its staging folder lies in the workspace, where
// anyone could have put one (a cloned snippet repository keeps links): the whole list is
// checked before anything moves, and every move is made below the workspace without following
// a link, so that no list can write outside it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "lib/backup/beneath.h"
#include "lib/backup/entry_name.h"
#include "lib/backup/move_list.h"
#include "lib/backup/staged_restore.h"
#include "lib/os_error.h"

namespace vardik_lib::backup_commands {
namespace fs = std::filesystem;
namespace {

struct Step {
  Move move;
  fs::path target;   // relative to the workspace
  bool done = false;  // its staged entry is gone: moved before the cut
};

class Recovery {
 public:
  Recovery(int workspace, int staging, std::string staging_name, Resolver resolver)
      : workspace_(workspace), staging_(staging), staging_name_(std::move(staging_name)), resolver_(resolver) {}

  // Every move is checked first; one that names anything but a staged entry of its own and a
  // place below the workspace reached without links refuses the whole list.
  Result<std::vector<Step>> check(const std::vector<Move>& moves) const {
    std::vector<Step> steps;
    for (const Move& move : moves) {
      if (leaves_workspace(move.target)) return fail(move.target + " leads out of the workspace");
      Step step{move, entry_relative_path(move.target)};
      if (in_staging_folder(step.target)) return fail(move.target + " lies in a staging folder");
      if (move.kind == 'D') {
        if (step.target != ".") {
          if (auto place = check_place_beneath(workspace_, step.target, Leaf::Folder, resolver_); !place) return fail(place.error());
        }
        steps.push_back(std::move(step));
        continue;
      }
      if (step.target == ".") return fail(move.target + " names the workspace itself");
      struct stat info {};
      const std::string staged = staging_name_ + "/" + move.number;
      if (::fstatat(staging_, move.number.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return fail(staged + ": " + os_error_text(errno));
        step.done = true;
        steps.push_back(std::move(step));
        continue;
      }
      if (move.kind == 'F' && !S_ISREG(info.st_mode)) return fail(staged + " is not a regular file");
      if (move.kind == 'T' && !S_ISDIR(info.st_mode)) return fail(staged + " is not a folder");
      const Leaf leaf = move.kind == 'F' ? Leaf::File : Leaf::Absent;
      if (auto place = check_place_beneath(workspace_, step.target, leaf, resolver_); !place) return fail(place.error());
      steps.push_back(std::move(step));
    }
    return steps;
  }

  Status carry_out(const std::vector<Step>& steps) const {
    std::vector<fs::path> made;
    for (const Step& step : steps) {
      if (step.done) continue;
      if (step.move.kind == 'D') {
        if (auto folder = make_folders_beneath(workspace_, step.target, resolver_, made); !folder) {
          return fail(folder.error());
        }
        continue;
      }
      auto folder = make_folders_beneath(workspace_, step.target.parent_path(), resolver_, made);
      if (!folder) return fail(folder.error());
      const fs::path name = step.target.filename();
      const char* leaf = name.c_str();
      struct stat info {};
      if (step.move.kind == 'F' && ::fstatat(folder->get(), leaf, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(info.st_mode)) return fail(step.move.target + " is not a regular file");
        ::fchmodat(staging_, step.move.number.c_str(), info.st_mode & 07777, 0);
      }
      if (::renameat(staging_, step.move.number.c_str(), folder->get(), leaf) != 0) {
        return fail(step.move.target + ": " + os_error_text(errno));
      }
    }
    return {};
  }

 private:
  int workspace_;
  int staging_;
  std::string staging_name_;
  Resolver resolver_;
};

Status finish_one(int workspace, int staging, const std::string& name, Resolver resolver) {
  struct stat info {};
  if (::fstatat(staging, kMovesName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // Without a list of moves the restore never touched the workspace: the copy is dropped.
    if (errno == ENOENT) return {};
    return fail(name + "/" + kMovesName + ": " + os_error_text(errno));
  }
  if (S_ISLNK(info.st_mode)) return fail(name + "/" + kMovesName + " is a symbolic link");
  auto text = read_regular_file_at(staging, kMovesName);
  if (!text) return fail(name + "/" + text.error());
  auto moves = parse_moves(*text);
  if (!moves) return fail(name + ": " + moves.error());
  const Recovery recovery(workspace, staging, name, resolver);
  auto steps = recovery.check(*moves);
  if (!steps) return fail(steps.error());
  return recovery.carry_out(*steps);
}

std::vector<std::string> staging_names(int workspace) {
  std::vector<std::string> names;
  const int listed = ::openat(workspace, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
  if (listing == nullptr) {
    if (listed >= 0) ::close(listed);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    if (std::string_view(entry->d_name).starts_with(kStagingPrefix)) names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  return names;
}

}  // namespace

Status finish_interrupted_restores(const fs::path& workspace) {
  return finish_interrupted_restores(workspace, best_resolver());
}

Status finish_interrupted_restores(const fs::path& workspace, Resolver resolver) {
  const Fd root(::open(workspace.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) return errno == ENOENT || errno == ENOTDIR ? Status{} : fail(os_error_text(errno));
  for (const std::string& name : staging_names(root.get())) {
    // Only a real folder is one of ours: a link or a file of that name is left alone.
    const Fd staging(::openat(root.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (staging.get() < 0) continue;
    if (::flock(staging.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a restore still running
    // A refused list leaves its folder as it is, for the user to look at.
    if (auto finished = finish_one(root.get(), staging.get(), name, resolver); !finished) {
      return fail("Could not finish an interrupted restore: " + finished.error());
    }
    std::error_code ec;
    fs::remove_all(workspace / name, ec);
  }
  return {};
}

}  // namespace vardik_lib::backup_commands
