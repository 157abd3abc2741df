#include "commands/file/leftovers.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lib/process_start.h"

namespace vardik_lib::commands::file {
namespace {

namespace fs = std::filesystem;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

template <class Test>
bool all_of(std::string_view text, Test test) {
  for (const char c : text) {
    if (!test(c)) return false;
  }
  return true;
}

// "." + a non-empty name + marker + `digits` lower-case hex digits, nothing after them.
bool is_marked(std::string_view name, std::string_view marker, size_t digits) {
  if (name.size() < 1 + 1 + marker.size() + digits || name.front() != '.') return false;
  const std::string_view tail = name.substr(name.size() - digits);
  const std::string_view before = name.substr(0, name.size() - digits);
  return all_of(tail, is_lower_hex) && before.ends_with(marker);
}

struct Entry {
  std::string name;
  unsigned char type;
};

std::vector<Entry> entries_of(const fs::path& folder) {
  std::vector<Entry> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), entry->d_type});
  }
  ::closedir(dir);
  return entries;
}

void remove_if_old(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  // A newer one may belong to a write in progress, of this run or another.
  if (earlier(info.st_mtim, process_start_time())) ::unlink(path.c_str());
}

bool is_real_folder(const fs::path& path, unsigned char type) {
  if (type != DT_UNKNOWN) return type == DT_DIR;
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

template <class Leftover>
void sweep(const fs::path& folder, Leftover is_leftover, bool below) {
  for (const Entry& entry : entries_of(folder)) {
    // Most entries are notes: they cost a name test and nothing else.
    if (is_leftover(entry.name)) {
      remove_if_old(folder / entry.name);
    } else if (below && (entry.type == DT_DIR || entry.type == DT_UNKNOWN)) {
      const fs::path path = folder / entry.name;
      if (is_real_folder(path, entry.type)) sweep(path, is_leftover, below);
    }
  }
}

}  // namespace

bool is_atomic_write_leftover(std::string_view name) { return is_marked(name, ".tmp-", 16); }

bool is_backup_leftover(std::string_view name) {
  if (is_marked(name, ".partial-", 8)) return true;
  constexpr size_t kLibzipSuffix = 7;  // "." and six letters or digits
  if (name.size() <= kLibzipSuffix || name[name.size() - kLibzipSuffix] != '.') return false;
  return all_of(name.substr(name.size() - kLibzipSuffix + 1), is_alnum) &&
         is_marked(name.substr(0, name.size() - kLibzipSuffix), ".partial-", 8);
}

void remove_leftovers(const fs::path& workspace) {
  sweep(workspace, is_atomic_write_leftover, false);
  sweep(workspace / "notes", is_atomic_write_leftover, true);
  sweep(workspace / "backups", is_backup_leftover, false);
}

}  // namespace vardik_lib::commands::file
