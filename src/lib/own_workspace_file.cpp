#include "lib/own_workspace_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "lib/os_error.h"
#include "lib/path_text.h"
#include "lib/real_path.h"

namespace vardik_lib {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkHops = 40;  // the kernel's own bound

// Where a write through `link` lands: the end of the chain of links, resolved in its folder
// when it does not exist yet (a dangling link is followed by an open with O_CREAT).
Result<fs::path> link_destination(const fs::path& link) {
  fs::path at = link;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat own {};
    if (::lstat(at.c_str(), &own) != 0) {
      if (errno != ENOENT) return fail(os_error_text(errno));
      auto folder = real_path(at.has_parent_path() ? at.parent_path() : fs::path("."));
      if (!folder) return fail(folder.error());
      return *folder / at.filename();
    }
    if (!S_ISLNK(own.st_mode)) return real_path(at);
    std::error_code ec;
    const fs::path target = fs::read_symlink(at, ec);
    if (ec) return fail(os_error_text(ec));
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  return fail(os_error_text(ELOOP));
}

}  // namespace

Status check_own_workspace_file(const fs::path& workspace, const fs::path& file) {
  struct stat own {};
  if (::lstat(file.c_str(), &own) != 0) return {};  // nothing there: the writer makes a plain file
  if (S_ISLNK(own.st_mode)) {
    auto root = real_path(workspace);
    if (!root) return fail(root.error() + " (" + path_text(workspace) + ")");
    auto destination = link_destination(file);
    if (!destination) return fail(destination.error() + " (" + path_text(file) + ")");
    if (!strictly_inside(*destination, *root)) {
      return fail("Refusing to write through a link that leads outside the workspace: " + path_text(file) + " -> " +
                  path_text(*destination));
    }
  }
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    return fail(not_regular_file_text(file));
  }
  return {};
}

}  // namespace vardik_lib
