#include "lib/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "crypto/secret.h"
#include "lib/file_descriptor.h"
#include "lib/os_error.h"
#include "lib/real_path.h"

namespace vardik_lib {
namespace {

namespace fs = std::filesystem;

struct FaultState {
  WriteFaults faults;
  int writes = 0, fsyncs = 0, renames = 0;
};
FaultState g_faults;

bool injected(int& counter, int fail_at) {
  if (fail_at <= 0) return false;
  return ++counter == fail_at;
}

std::string temp_name_for(const std::string& name) {
  static std::mt19937_64 rng{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  return "." + name + ".tmp-" + suffix;
}

// A file reached through a link is replaced where the link leads, as a write in place
// would; replacing the link itself would cut it off from what it pointed to.
fs::path through_links(const fs::path& target) {
  struct stat own {};
  if (::lstat(target.c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) return target;
  auto resolved = real_path(target);
  return resolved ? *resolved : target;
}

// The folder a file is replaced in, opened once, and the file's name in it.
struct Place {
  FileDescriptor folder;
  std::string name;
};

Result<Place> open_place(fs::path target, const WritePlaceCheck& check) {
  if (!target.has_filename()) target = target.parent_path();  // "a/" names the entry a
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return fail(os_error_text(errno));
  Place place{std::move(fd), target.filename().string()};
  if (check) {
    // Where the opened folder is, not where its path led when it was looked at before.
    auto real = real_path("/proc/self/fd/" + std::to_string(place.folder.get()));
    if (!real) return fail(real.error());
    if (auto allowed = check(*real / place.name); !allowed) return fail(allowed.error());
  }
  return place;
}

void remove_at(const Place& place, const std::string& name) { ::unlinkat(place.folder.get(), name.c_str(), 0); }

}  // namespace

void set_write_faults(const WriteFaults& faults) { g_faults = FaultState{faults}; }
void clear_write_faults() { g_faults = FaultState{}; }

namespace {

// Writes `bytes` into a new temporary file beside the place's file with `mode`, synced:
// answers its name.
Result<std::string> write_temp(const Place& place, std::string_view bytes, mode_t mode) {
  const std::string temp = temp_name_for(place.name);
  FileDescriptor fd(::openat(place.folder.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0) return fail(os_error_text(errno));

  const auto give_up = [&](int err) {
    remove_at(place, temp);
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
void sync_folder(const Place& place) { ::fsync(place.folder.get()); }

// Puts `temp` at the place where no entry is there: 1 where it did, 0 where one was, -1 with errno.
int move_into_place_if_free(const Place& place, const std::string& temp) {
  const int dir = place.folder.get();
  if (::renameat2(dir, temp.c_str(), dir, place.name.c_str(), RENAME_NOREPLACE) == 0) return 1;
  if (errno == EEXIST) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the flag: a link fails where the name is taken, just as the rename would.
  if (::linkat(dir, temp.c_str(), dir, place.name.c_str(), 0) != 0) return errno == EEXIST ? 0 : -1;
  remove_at(place, temp);
  return 1;
}

// Swaps the two names in one step; EINVAL where the file system cannot.
int exchange(const Place& place, const std::string& temp) {
  if (g_faults.faults.no_exchange) {
    errno = EINVAL;
    return -1;
  }
  const int dir = place.folder.get();
  return ::renameat2(dir, temp.c_str(), dir, place.name.c_str(), RENAME_EXCHANGE);
}

// The bytes of the regular file `name` in the place's folder; nothing where it is none
// (gone, a link, a FIFO) or cannot be read. They may be a note's plaintext (a lock checks
// what it replaces): read into one buffer, and every buffer given back is wiped first.
std::optional<std::string> read_held(const Place& place, const std::string& name) {
  FileDescriptor fd(::openat(place.folder.get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string bytes(static_cast<size_t>(info.st_size) + 1, '\0');  // one more, to see the end
  size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {  // grown since
      std::string larger(bytes.size() * 2, '\0');
      std::memcpy(larger.data(), bytes.data(), done);
      crypto::wipe(bytes);
      bytes = std::move(larger);
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      crypto::wipe(bytes);
      return std::nullopt;
    }
    if (n == 0) {
      bytes.resize(done);
      return bytes;
    }
    done += static_cast<size_t>(n);
  }
}

Result<bool> held_passes(const Place& place, const std::string& name, const HeldTextCheck& expected) {
  std::optional<std::string> held = read_held(place, name);
  if (!held) return false;
  auto passed = expected(*held);
  crypto::wipe(*held);
  return passed;
}

ino_t inode_at(const Place& place, const std::string& name) {
  struct stat info {};
  return ::fstatat(place.folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? info.st_ino : 0;
}

// Where the swap cannot be made: look, then rename, with the gap between them.
Result<bool> replace_after_looking(const Place& place, const std::string& temp, const HeldTextCheck& expected) {
  auto unchanged = held_passes(place, place.name, expected);
  if (!unchanged || !*unchanged) {
    remove_at(place, temp);
    return unchanged;
  }
  const int dir = place.folder.get();
  if (::renameat(dir, temp.c_str(), dir, place.name.c_str()) != 0) {
    const int err = errno;
    remove_at(place, temp);
    return fail(os_error_text(err));
  }
  sync_folder(place);
  return true;
}

}  // namespace

Status write_file_atomic(const fs::path& requested, std::string_view bytes, const WritePlaceCheck& check) {
  auto place = open_place(through_links(requested), check);
  if (!place) return fail(place.error());
  mode_t mode = 0644;
  struct stat existing {};
  if (::fstatat(place->folder.get(), place->name.c_str(), &existing, 0) == 0) {
    if (S_ISDIR(existing.st_mode)) return fail(os_error_text(EISDIR));
    // A FIFO or device (say a link to /dev/zero) is not data to replace: renaming over it
    // would put a file where the system keeps its device.
    if (!S_ISREG(existing.st_mode)) return fail(not_regular_file_text(requested));
    mode = existing.st_mode & 07777;
  }
  auto temp = write_temp(*place, bytes, mode);
  if (!temp) return fail(temp.error());
  const int dir = place->folder.get();
  if (::renameat(dir, temp->c_str(), dir, place->name.c_str()) != 0) {
    const int err = errno;
    remove_at(*place, *temp);
    return fail(os_error_text(err));
  }
  sync_folder(*place);
  return {};
}

Result<bool> create_file_atomic(const fs::path& target, std::string_view bytes, const WritePlaceCheck& check) {
  auto place = open_place(target, check);
  if (!place) return fail(place.error());
  struct stat existing {};
  if (::fstatat(place->folder.get(), place->name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) return false;
  auto temp = write_temp(*place, bytes, 0644);
  if (!temp) return fail(temp.error());
  const int placed = move_into_place_if_free(*place, *temp);
  const int err = errno;
  if (placed != 1) remove_at(*place, *temp);
  if (placed < 0) return fail(os_error_text(err));
  if (placed == 0) return false;
  sync_folder(*place);
  return true;
}

Result<bool> replace_file_if(const fs::path& requested, std::string_view bytes, const HeldTextCheck& expected,
                             const WritePlaceCheck& check) {
  auto place = open_place(through_links(requested), check);
  if (!place) return fail(place.error());
  struct stat existing {};
  if (::fstatat(place->folder.get(), place->name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(existing.st_mode)) {
    return false;
  }
  auto temp = write_temp(*place, bytes, existing.st_mode & 07777);
  if (!temp) return fail(temp.error());
  const ino_t ours = inode_at(*place, *temp);

  if (exchange(*place, *temp) != 0) {
    const int err = errno;
    if (err == EINVAL || err == ENOSYS) return replace_after_looking(*place, *temp, expected);
    remove_at(*place, *temp);
    if (err == ENOENT) return false;  // the file went meanwhile
    return fail(os_error_text(err));
  }
  if (g_faults.faults.after_swap) g_faults.faults.after_swap();
  // The temporary name now holds what the file was until the swap, with every write made
  // to it until now (in place, or a file renamed over it before the swap).
  auto unchanged = held_passes(*place, *temp, expected);
  if (unchanged && *unchanged) {
    remove_at(*place, *temp);
    sync_folder(*place);
    return true;
  }
  if (exchange(*place, *temp) != 0) {
    // Ours went meanwhile: theirs goes back where no entry is; where one is, it stays
    // under the temporary name rather than be lost.
    const int dir = place->folder.get();
    if (::renameat2(dir, temp->c_str(), dir, place->name.c_str(), RENAME_NOREPLACE) != 0) {
      return fail(os_error_text(errno));
    }
  } else if (inode_at(*place, *temp) == ours) {
    remove_at(*place, *temp);
  }
  sync_folder(*place);
  if (!unchanged) return fail(unchanged.error());
  return false;
}

}  // namespace vardik_lib
