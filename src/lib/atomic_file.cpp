#include "lib/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "lib/file_descriptor.h"
#include "lib/os_error.h"
#include "lib/real_path.h"

namespace vardik_lib {
namespace {

struct FaultState {
  WriteFaults faults;
  int writes = 0, fsyncs = 0, renames = 0;
};
FaultState g_faults;

bool injected(int& counter, int fail_at) {
  if (fail_at <= 0) return false;
  return ++counter == fail_at;
}

std::string temp_name_for(const std::filesystem::path& target) {
  static std::mt19937_64 rng{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  return "." + target.filename().string() + ".tmp-" + suffix;
}

// A file reached through a link is replaced where the link leads, as a write in place
// would; replacing the link itself would cut it off from what it pointed to.
std::filesystem::path through_links(const std::filesystem::path& target) {
  struct stat own {};
  if (::lstat(target.c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) return target;
  auto resolved = real_path(target);
  return resolved ? *resolved : target;
}

}  // namespace

void set_write_faults(const WriteFaults& faults) { g_faults = FaultState{faults}; }
void clear_write_faults() { g_faults = FaultState{}; }

namespace {

// Writes `bytes` into a new temporary file beside `target` with `mode`, synced: answers its path.
Result<std::filesystem::path> write_temp(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
  const std::filesystem::path temp = target.parent_path() / temp_name_for(target);
  FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0) return fail(os_error_text(errno));

  const auto give_up = [&](int err) {
    ::unlink(temp.c_str());
    return fail(os_error_text(err));
  };

  size_t done = 0;
  while (done < bytes.size()) {
    if (injected(g_faults.writes, g_faults.faults.fail_write_at)) return give_up(g_faults.faults.error);
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return give_up(errno);
    }
    done += static_cast<size_t>(n);
  }
  if (::fchmod(fd.get(), mode) != 0) return give_up(errno);
  if (injected(g_faults.fsyncs, g_faults.faults.fail_fsync_at)) return give_up(g_faults.faults.error);
  if (::fsync(fd.get()) != 0) return give_up(errno);
  if (fd.close_now() != 0) return give_up(errno);
  if (g_faults.faults.before_rename) g_faults.faults.before_rename();
  if (injected(g_faults.renames, g_faults.faults.fail_rename_at)) return give_up(g_faults.faults.error);
  return temp;
}

// Makes the rename itself durable; a failure here no longer endangers the data.
void sync_folder(const std::filesystem::path& target) {
  FileDescriptor dir(::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

// Puts `temp` at `target` where no entry is there: 1 where it did, 0 where one was, -1 with errno.
int move_into_place_if_free(const std::filesystem::path& temp, const std::filesystem::path& target) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 1;
  if (errno == EEXIST) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the flag: a link fails where the name is taken, just as the rename would.
  if (::link(temp.c_str(), target.c_str()) != 0) return errno == EEXIST ? 0 : -1;
  ::unlink(temp.c_str());
  return 1;
}

}  // namespace

Status write_file_atomic(const std::filesystem::path& requested, std::string_view bytes) {
  const std::filesystem::path target = through_links(requested);
  mode_t mode = 0644;
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return fail(os_error_text(EISDIR));
    // A FIFO or device (say a link to /dev/zero) is not data to replace: renaming over it
    // would put a file where the system keeps its device.
    if (!S_ISREG(existing.st_mode)) return fail(not_regular_file_text(requested));
    mode = existing.st_mode & 07777;
  }
  auto temp = write_temp(target, bytes, mode);
  if (!temp) return fail(temp.error());
  if (::rename(temp->c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp->c_str());
    return fail(os_error_text(err));
  }
  sync_folder(target);
  return {};
}

Result<bool> create_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0) return false;
  auto temp = write_temp(target, bytes, 0644);
  if (!temp) return fail(temp.error());
  const int placed = move_into_place_if_free(*temp, target);
  const int err = errno;
  if (placed != 1) ::unlink(temp->c_str());
  if (placed < 0) return fail(os_error_text(err));
  if (placed == 0) return false;
  sync_folder(target);
  return true;
}

}  // namespace vardik_lib
