#include "commands/file/leftovers.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lib/backup/move_list.h"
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

// Where a folder lies, which decides the program's temporaries it can hold besides the
// restore's, which can lie wherever a restore writes.
enum class Place { Root, Notes, Backups, Other };

bool is_own_temporary(std::string_view name, Place place) {
  if (is_restore_leftover(name)) return true;
  switch (place) {
    case Place::Root:
    case Place::Notes: return is_atomic_write_leftover(name);
    case Place::Backups: return is_backup_leftover(name);
    case Place::Other: return false;
  }
  return false;
}

void sweep(const fs::path& folder, Place place) {
  for (const Entry& entry : entries_of(folder)) {
    // Most entries are notes: they cost the name tests and nothing else.
    if (is_own_temporary(entry.name, place)) {
      remove_if_old(folder / entry.name);
      continue;
    }
    if (entry.type != DT_DIR && entry.type != DT_UNKNOWN) continue;
    if (place == Place::Root) {
      if (entry.name == "notes" || entry.name == "backups") continue;  // swept on their own
      // A restore still running holds its staged files there.
      if (std::string_view(entry.name).starts_with(backup_commands::kStagingPrefix)) continue;
    }
    const fs::path path = folder / entry.name;
    if (is_real_folder(path, entry.type)) sweep(path, place == Place::Notes ? Place::Notes : Place::Other);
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

bool is_restore_leftover(std::string_view name) { return is_marked(name, ".restore-", 8); }

void remove_leftovers(const fs::path& workspace) {
  sweep(workspace, Place::Root);
  // By name, so that a notes or backups folder that is itself a link is swept too.
  sweep(workspace / "notes", Place::Notes);
  sweep(workspace / "backups", Place::Backups);
}

}  // namespace vardik_lib::commands::file
