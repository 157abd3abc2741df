/*
 * Resolves paths through the file system and compares the results by name. real_path needs the
 * whole path to exist; where_path_leads also copes with missing names by following links itself
 * and resolving the nearest folder that exists.
 */
#include "lib/real_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "lib/os_error.h"

namespace vardik_lib {

Result<std::filesystem::path> real_path(const std::filesystem::path& path) {
  // realpath(path, nullptr) allocates, so no PATH_MAX buffer can be overrun or cut short.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return fail(os_error_text(errno));
  return std::filesystem::path(resolved.get());
}

std::filesystem::path real_path_or_empty(const std::filesystem::path& path) {
  auto resolved = real_path(path);
  return resolved ? std::move(*resolved) : std::filesystem::path();
}

Result<std::filesystem::path> where_path_leads(const std::filesystem::path& path) {
  constexpr int kMaxLinkHops = 40;  // the kernel's own bound
  std::filesystem::path at = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat own {};
    if (::lstat(at.c_str(), &own) != 0) {
      // A missing name is the one failure that can still be answered; others, such as a denied
      // search, are reported.
      if (errno != ENOENT) return fail(os_error_text(errno));
      const std::filesystem::path folder = at.has_parent_path() ? at.parent_path() : std::filesystem::path(".");
      // A path that is its own parent, such as "/", would recurse for ever.
      if (folder == at) return fail(os_error_text(ENOENT));
      // With "/w" present and "/w/a" missing, "/w/a/b" recurses up to "/w", and then "a" and "b"
      // are put back.
      auto resolved = where_path_leads(folder);
      if (!resolved) return resolved;
      return *resolved / at.filename();
    }
    if (!S_ISLNK(own.st_mode)) return real_path(at);
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(at, ec);
    if (ec) return fail(os_error_text(ec));
    // A relative target counts from the link's folder, not from the current one.
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  return fail(os_error_text(ELOOP));
}

// Against "/w", the path "/w/a" gives "a" and passes; "/w2" gives "../w2" and "/w" gives ".", so
// both fail.
bool strictly_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const std::filesystem::path relative = path.lexically_relative(folder);
  if (relative.empty() || relative == ".") return false;
  return *relative.begin() != "..";
}

}  // namespace vardik_lib
