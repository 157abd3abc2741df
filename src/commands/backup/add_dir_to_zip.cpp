#include "commands/backup/add_dir_to_zip.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "lib/os_error.h"
#include "lib/path_text.h"

namespace vardik_lib::commands::backup {
namespace fs = std::filesystem;
using backup_commands::ZipWriter;
namespace {

fs::path absolute_normal(const fs::path& path) {
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  return (ec ? path : full).lexically_normal();
}

using Identity = std::pair<dev_t, ino_t>;

bool is_backups_folder(const std::string& name) { return name == "backups" || name.starts_with("backups/"); }

Status walk(ZipWriter& writer, const fs::path& folder, const std::string& prefix, const ArchiveSelf& archive,
            const EntryOptions& options, std::vector<Identity>& ancestors) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail(os_error_text(ec));
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return fail(os_error_text(ec));
    const fs::path& path = it->path();
    std::string name = prefix + lossy_utf8(path.filename().native());
    std::replace(name.begin(), name.end(), '\\', '/');
    if (is_backups_folder(name)) continue;

    struct stat info {};
    const bool found = ::stat(path.c_str(), &info) == 0;
    if (!found) return fail(os_error_text(errno));
    if (archive.is(path, info.st_dev, info.st_ino)) continue;

    if (S_ISDIR(info.st_mode)) {
      // A link back into one of its own ancestors would make the walk endless.
      const Identity self{info.st_dev, info.st_ino};
      if (std::find(ancestors.begin(), ancestors.end(), self) != ancestors.end()) continue;
      if (auto added = writer.add_folder(name, options); !added) return added;
      ancestors.push_back(self);
      auto inner = walk(writer, path, name + "/", archive, options, ancestors);
      ancestors.pop_back();
      if (!inner) return inner;
    } else if (S_ISREG(info.st_mode)) {
      if (auto added = writer.add_file(name, path, static_cast<uint64_t>(info.st_size), options); !added) {
        return added;
      }
    }
  }
  if (ec) return fail(os_error_text(ec));
  return {};
}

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
  std::vector<Identity> ancestors;
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) ancestors.emplace_back(info.st_dev, info.st_ino);
  return walk(writer, folder, prefix, archive, options, ancestors);
}

}  // namespace vardik_lib::commands::backup
