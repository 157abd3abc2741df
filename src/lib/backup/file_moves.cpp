/*
 * Copies and moves files and creates folders, so that a restore can be undone. move_file prefers a
 * plain rename and falls back on copy_file_bytes across file systems. create_folders records just
 * the folders it made itself, and remove_created_folders takes that same list to undo them.
 */
#include "lib/backup/file_moves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/backup/uuid_v4.h"
#include "lib/os_error.h"

namespace vardik_lib::backup_commands {
namespace fs = std::filesystem;

Status copy_fd_bytes(int in, int out) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error_text(errno));
    if (n == 0) return {};
    // write may take less than it was given: if 40000 of 65536 bytes go out, the next turn sends
    // the remaining 25536.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return fail(os_error_text(errno));
      done += w;
    }
  }
}

Status copy_file_bytes(const fs::path& from, const fs::path& to, mode_t mode) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(os_error_text(errno));
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return fail(os_error_text(err));
  }
  Status copied = copy_fd_bytes(in, out);
  ::close(in);
  // The umask narrows the mode given to open (0666 under 022 becomes 0644), so the exact mode is
  // set here.
  if (copied && ::fchmod(out, mode) != 0) copied = fail(os_error_text(errno));
  // close can report a write error that was held back until now; an earlier error keeps
  // precedence.
  if (::close(out) != 0 && copied) copied = fail(os_error_text(errno));
  // O_EXCL proved that this call created `to`, so the unlink cannot hit a file that was there
  // before.
  if (!copied) ::unlink(to.c_str());
  return copied;
}

Status move_file(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  if (errno != EXDEV) return fail(os_error_text(errno));
  struct stat info {};
  if (::stat(from.c_str(), &info) != 0) return fail(os_error_text(errno));
  // The copy lies in the target's own folder, so the second rename stays on one file system and
  // `to` changes from old to new in one step.
  const fs::path beside = to.parent_path() / ("." + to.filename().string() + ".restore-" + uuid_v4().substr(0, 8));
  if (auto copied = copy_file_bytes(from, beside, info.st_mode & 07777); !copied) return copied;
  if (::rename(beside.c_str(), to.c_str()) != 0) {
    const int err = errno;
    ::unlink(beside.c_str());
    return fail(os_error_text(err));
  }
  ::unlink(from.c_str());
  return {};
}

Status create_folders(const fs::path& path, std::vector<fs::path>& created) {
  std::vector<fs::path> missing;
  fs::path at = path;
  // Climbs until something exists, collecting the missing folders innermost first. With only /w
  // present, "/w/a/b" collects /w/a/b and /w/a, and the reverse loop below makes /w/a first.
  for (;;) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return fail(os_error_text(ENOTDIR));
      break;
    }
    if (errno != ENOENT) return fail(os_error_text(errno));
    missing.push_back(at);
    const fs::path parent = at.parent_path();
    if (parent.empty() || parent == at) break;
    at = parent;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // A folder that another program made meanwhile is accepted but not recorded, so undoing leaves
    // it alone.
    if (::mkdir(it->c_str(), 0777) == 0) created.push_back(*it);
    else if (errno != EEXIST) return fail(os_error_text(errno));
  }
  return {};
}

void remove_created_folders(const std::vector<fs::path>& created) {
  // rmdir refuses a folder with anything in it, so files that arrived since are kept.
  for (auto it = created.rbegin(); it != created.rend(); ++it) ::rmdir(it->c_str());
}

}  // namespace vardik_lib::backup_commands
