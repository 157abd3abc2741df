/*
 * Opens, checks and creates folders below an already open root descriptor, refusing a symbolic
 * link at each component. Both resolvers report failure as an errno, which folder_fault puts into
 * words. check_place_beneath only looks and changes nothing, while make_folders_beneath creates
 * what is missing and hands back the open folder, so that a caller can go on relative to that
 * descriptor instead of resolving the path again. The two functions at the end open first and test
 * the type on the open descriptor, so the file tested is the file read.
 */
#include "lib/backup/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "lib/os_error.h"

namespace vardik_lib::backup_commands {
namespace fs = std::filesystem;
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int kernel_open(int root, const char* relative) {
  open_how how{};
  how.flags = kFolderFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, root, relative, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // EAGAIN is how openat2 reports that a rename or mount going on at the same time kept it from
    // being sure of the result, so it is tried again just like an interrupted call.
    if (errno != EINTR && errno != EAGAIN) return -1;
  }
}

// One component, never a link: O_NOFOLLOW refuses a link in the last (and only) place. With
// O_DIRECTORY a link fails as ENOTDIR; it is told apart as ELOOP, as the kernel's way answers.
int open_component(int folder, const char* name) {
  const int fd = ::openat(folder, name, kFolderFlags | O_NOFOLLOW);
  if (fd >= 0 || errno != ENOTDIR) return fd;
  struct stat info {};
  // If this second look fails, perhaps because the name has just vanished, ENOTDIR is answered.
  errno = ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
  return -1;
}

std::string shown(const fs::path& relative) { return relative.generic_string(); }

// Why `name` in `folder` could not be opened as a folder, in words naming the path.
std::string folder_fault(const fs::path& relative, int err) {
  if (err == ELOOP) return shown(relative) + " passes through a symbolic link";
  if (err == ENOTDIR) return shown(relative) + " passes through something that is not a folder";
  return shown(relative) + ": " + os_error_text(err);
}

}  // namespace

// The probe runs once per process and its answer is kept in the static. Whatever the reason for a
// failed probe, the walk is chosen.
Resolver best_resolver() {
  // A seccomp filter may answer ENOSYS or EPERM for a call it does not know.
  static const Resolver resolver = [] {
    const int fd = kernel_open(AT_FDCWD, ".");  // an absolute name is never beneath
    if (fd < 0) return Resolver::Walk;
    ::close(fd);
    return Resolver::Kernel;
  }();
  return resolver;
}

std::pair<Fd, int> open_folder_beneath(int root, const fs::path& relative, Resolver resolver) {
  if (relative.empty() || relative == ".") {
    // Opening "." yields a descriptor of its own, so the caller can close the result without
    // closing `root`.
    const int fd = ::openat(root, ".", kFolderFlags);
    return {Fd(fd), fd < 0 ? errno : 0};
  }
  if (resolver == Resolver::Kernel) {
    const int fd = kernel_open(root, relative.c_str());
    return {Fd(fd), fd < 0 ? errno : 0};
  }
  Fd at;
  // `from` only borrows a number: first the caller's `root`, then the descriptor that `at` owns.
  // For "a/b", a is opened from `root` and b from a.
  int from = root;
  for (const fs::path& part : relative) {
    const int fd = open_component(from, part.c_str());
    if (fd < 0) return {Fd(), errno};
    at = Fd(fd);
    from = fd;
  }
  return {std::move(at), 0};
}

// Only inspects, so the answer holds for the moment of the call; make_folders_beneath applies the
// link rules again when the folders are really made.
Status check_place_beneath(int root, const fs::path& relative, Leaf leaf, Resolver resolver) {
  auto [folder, err] = open_folder_beneath(root, relative.parent_path(), resolver);
  if (err == ENOENT) {
    // Missing folders are made later; those that are there must be real folders.
    fs::path at = relative.parent_path();
    // Climbs to the nearest folder that exists. For "a/b/c.txt" with only a present, "a/b" answers
    // ENOENT, then "a" opens and the place is fine. If a were a link, ELOOP would end the loop and
    // be reported below. An empty path opens the root itself.
    while (err == ENOENT && !at.empty()) {
      at = at.parent_path();
      std::tie(folder, err) = open_folder_beneath(root, at, resolver);
    }
    if (err == 0) return {};
  }
  if (err != 0) return fail(folder_fault(relative, err));
  struct stat info {};
  if (::fstatat(folder.get(), relative.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return fail(shown(relative) + ": " + os_error_text(errno));
  }
  // The link test comes before the tests by kind, so a link is refused whatever `leaf` asks for.
  if (S_ISLNK(info.st_mode)) return fail(shown(relative) + " is a symbolic link");
  if (leaf == Leaf::Absent) return fail(shown(relative) + " already exists");
  if (leaf == Leaf::Folder && !S_ISDIR(info.st_mode)) return fail(shown(relative) + " is not a folder");
  if (leaf == Leaf::File && S_ISDIR(info.st_mode)) return fail(shown(relative) + " is a folder");
  if (leaf == Leaf::File && !S_ISREG(info.st_mode)) return fail(shown(relative) + " is not a regular file");
  return {};
}

// Tries the whole path first, so nothing is created where it already exists. On a failure halfway,
// `made` still lists the folders created up to then.
Result<Fd> make_folders_beneath(int root, const fs::path& relative, Resolver resolver, std::vector<fs::path>& made) {
  auto [whole, err] = open_folder_beneath(root, relative, resolver);
  if (err == 0) return std::move(whole);
  if (err != ENOENT) return fail(folder_fault(relative, err));
  auto [at, start] = open_folder_beneath(root, ".", resolver);
  if (start != 0) return fail(os_error_text(start));
  fs::path so_far;
  for (const fs::path& part : relative) {
    so_far /= part;
    int fd = open_component(at.get(), part.c_str());
    if (fd < 0 && errno == ENOENT) {
      // EEXIST is accepted because another program may have made the name in between. The open
      // that follows then decides whether it is a real folder and refuses a link.
      if (::mkdirat(at.get(), part.c_str(), 0777) == 0) made.push_back(so_far);
      else if (errno != EEXIST) return fail(shown(so_far) + ": " + os_error_text(errno));
      fd = open_component(at.get(), part.c_str());
    }
    if (fd < 0) return fail(folder_fault(so_far, errno));
    // The next component is opened from this descriptor, so renaming a folder already passed
    // cannot redirect the rest of the walk.
    at = Fd(fd);
  }
  return std::move(at);
}

Result<Fd> open_regular_file(const fs::path& path) {
  // Without O_NONBLOCK, opening a pipe that has no writer would hang here, before fstat could
  // refuse it.
  Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return fail(os_error_text(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail("Not a regular file: " + path.string());
  return file;
}

Result<std::string> read_regular_file_at(int folder, const char* name) {
  Fd file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return fail(std::string(name) + ": " + os_error_text(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(std::string(name) + ": " + os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(std::string(name) + " is not a regular file");
  std::string text;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::string(name) + ": " + os_error_text(errno));
    // A read of 0 is the end of the file, so an empty file succeeds with an empty text.
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace vardik_lib::backup_commands
