#include "commands/backup/add_dir_to_zip.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "commands/file/note_bounds.h"
#include "lib/file_descriptor.h"
#include "lib/os_error.h"
#include "lib/own_workspace_file.h"
#include "lib/path_text.h"
#include "lib/real_path.h"

namespace vardik_lib::commands::backup {
namespace fs = std::filesystem;
using backup_commands::ZipWriter;
using file::NoteBounds;
namespace {

fs::path absolute_normal(const fs::path& path) {
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  return (ec ? path : full).lexically_normal();
}

using Identity = std::pair<dev_t, ino_t>;

bool is_backups_folder(const std::string& name) { return name == "backups" || name.starts_with("backups/"); }

// O_NONBLOCK: a pipe or device put in a folder's place since the walk does not hang the open.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// The file as it is when the archive is written: never through a link put there since the
// walk, never a pipe or device, never outside. The file the walk found is known to be inside;
// only one that took its place since is looked up.
Result<FileDescriptor> open_inside(const NoteBounds& bounds, const fs::path& path, Identity walked) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (!fd.valid()) return fail(os_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail("Not a regular file: " + path.string());
  if (Identity{info.st_dev, info.st_ino} == walked) return fd;
  auto real = real_path(file::path_in_open_folder(fd.get(), {}));
  if (!real) return fail(real.error());
  if (!bounds.contains(*real)) return fail(outside_link_text(LinkUse::Read, path, *real));
  return fd;
}

struct Walk {
  ZipWriter& writer;
  const ArchiveSelf& archive;
  const EntryOptions& options;
  std::shared_ptr<const NoteBounds> bounds;
  std::vector<Identity> ancestors;

  Status folder(int fd, const fs::path& path, const std::string& prefix) {
    // The listing reads through a descriptor of its own, which closedir closes.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return fail(os_error_text(errno));
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(own), ::closedir);
    if (!dir) {
      const int err = errno;
      ::close(own);
      return fail(os_error_text(err));
    }
    for (;;) {
      errno = 0;
      const dirent* item = ::readdir(dir.get());
      if (item == nullptr) {
        if (errno != 0) return fail(os_error_text(errno));
        return {};
      }
      const std::string_view own_name(item->d_name);
      if (own_name == "." || own_name == "..") continue;
      if (auto added = entry(fd, path / item->d_name, prefix, item->d_name); !added) return added;
    }
  }

  Status entry(int fd, const fs::path& path, const std::string& prefix, const char* own_name) {
    std::string name = prefix + lossy_utf8(own_name);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (is_backups_folder(name)) return {};

    struct stat info {};
    if (::fstatat(fd, own_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return fail(os_error_text(errno));
    int open_flags = kFolderFlags | O_NOFOLLOW;
    if (S_ISLNK(info.st_mode)) {
      // The notes folder may live elsewhere, as the tree takes it; every other link is left out.
      if (name != "notes") return {};
      if (::fstatat(fd, own_name, &info, 0) != 0 || !S_ISDIR(info.st_mode)) return {};
      open_flags = kFolderFlags;
    }
    if (archive.is(path, info.st_dev, info.st_ino)) return {};

    if (S_ISDIR(info.st_mode)) {
      // A linked notes folder may lead back into an ancestor: the walk would never end.
      const Identity self{info.st_dev, info.st_ino};
      if (std::find(ancestors.begin(), ancestors.end(), self) != ancestors.end()) return {};
      const FileDescriptor inner(::openat(fd, own_name, open_flags));
      if (!inner.valid()) return fail(os_error_text(errno));
      if (auto added = writer.add_folder(name, options); !added) return added;
      ancestors.push_back(self);
      auto below = folder(inner.get(), path, name + "/");
      ancestors.pop_back();
      return below;
    }
    if (S_ISREG(info.st_mode)) {
      auto open = [bounds = bounds, path, walked = Identity{info.st_dev, info.st_ino}] {
        return open_inside(*bounds, path, walked);
      };
      return writer.add_file(name, open, static_cast<uint64_t>(info.st_size), options);
    }
    return {};  // a pipe, device or socket is never opened
  }
};

}  // namespace

void ArchiveSelf::add(const fs::path& path) {
  paths.push_back(absolute_normal(path));
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) files.emplace_back(info.st_dev, info.st_ino);
}

bool ArchiveSelf::is(const fs::path& path, dev_t dev, ino_t ino) const {
  if (std::find(files.begin(), files.end(), Identity{dev, ino}) != files.end()) return true;
  return std::find(paths.begin(), paths.end(), absolute_normal(path)) != paths.end();
}

Status add_dir_to_zip(ZipWriter& writer, const fs::path& base, const fs::path& folder, const ArchiveSelf& archive,
                      const EntryOptions& options) {
  std::string prefix;
  const fs::path relative = folder.lexically_relative(base);
  if (!relative.empty() && relative != ".") prefix = lossy_utf8(relative.generic_string()) + "/";
  const FileDescriptor fd(::open(folder.c_str(), kFolderFlags));
  if (!fd.valid()) return fail(os_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(os_error_text(errno));
  Walk walk{writer, archive, options, std::make_shared<const NoteBounds>(base), {{info.st_dev, info.st_ino}}};
  return walk.folder(fd.get(), folder, prefix);
}

}  // namespace vardik_lib::commands::backup
