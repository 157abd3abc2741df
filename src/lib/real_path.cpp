#include "lib/real_path.h"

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

bool strictly_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const std::filesystem::path relative = path.lexically_relative(folder);
  if (relative.empty() || relative == ".") return false;
  return *relative.begin() != "..";
}

}  // namespace vardik_lib
