#pragma once
// Writes a folder's files and subfolders into an open archive, depth first in the order the
// system lists them, leaving out the top-level `backups` folder and the archive's own files.
// A workspace may come from someone else: no link is followed (what one leads to inside is
// archived where it lies) but the workspace's own `notes` folder, and only regular files are
// opened, at the moment the archive is written, where they still lie inside.
#include <sys/types.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "commands/backup/entry_options.h"
#include "lib/backup/zip_archive.h"
#include "lib/result.h"

namespace vardik_lib::commands::backup {

// The files of the archive being written (its final path and any temporary name), which the
// walk must not put into the archive: matched by path and by file identity.
struct ArchiveSelf {
  std::vector<std::filesystem::path> paths;  // absolute, normalised
  std::vector<std::pair<dev_t, ino_t>> files;

  void add(const std::filesystem::path& path);
  bool is(const std::filesystem::path& path, dev_t dev, ino_t ino) const;
};

Status add_dir_to_zip(backup_commands::ZipWriter& writer, const std::filesystem::path& base, const std::filesystem::path& folder,
                      const ArchiveSelf& archive, const EntryOptions& options);

}  // namespace vardik_lib::commands::backup
