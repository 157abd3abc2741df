/*
 * Decides whether a workspace entry may be written, in two steps. The first looks at the entry
 * itself and, if it is a link, at where it leads; the second looks at the kind of file found at
 * the end.
 */
#include "lib/own_workspace_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "lib/os_error.h"
#include "lib/path_text.h"
#include "lib/real_path.h"

namespace vardik_lib {
namespace fs = std::filesystem;

std::string outside_link_text(LinkUse use, const fs::path& file, const fs::path& destination) {
  return std::string("Refusing to ") + (use == LinkUse::Read ? "read" : "write") +
         " through a link that leads outside the workspace: " + path_text(file) + " -> " + path_text(destination);
}

Status check_own_workspace_file(const fs::path& workspace, const fs::path& file) {
  struct stat own {};
  if (::lstat(file.c_str(), &own) != 0) return {};  // nothing there: the writer makes a plain file
  if (S_ISLNK(own.st_mode)) {
    auto root = real_path(workspace);
    if (!root) return fail(root.error() + " (" + path_text(workspace) + ")");
    auto destination = where_path_leads(file);
    if (!destination) return fail(destination.error() + " (" + path_text(file) + ")");
    // Both sides are resolved first because the comparison sees names alone. A link to the
    // workspace folder itself is refused too.
    if (!strictly_inside(*destination, *root)) {
      return fail(outside_link_text(LinkUse::Write, file, *destination));
    }
  }
  struct stat info {};
  // This stat() follows links, so a link to a FIFO inside the workspace is refused as well.
  if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    return fail(not_regular_file_text(file));
  }
  return {};
}

}  // namespace vardik_lib
