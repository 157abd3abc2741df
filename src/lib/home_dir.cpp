/*
 * Takes the environment's value as it stands, without testing that the folder exists, and
 * otherwise looks up the real user id.
 */
#include "lib/home_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vardik_lib {

std::optional<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::filesystem::path(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no limit to suggest.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives return code 0 and a null result, so both are tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return std::nullopt;
  if (found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

}  // namespace vardik_lib
