#pragma once
// Adds folder and file entries to an open libzip archive. File contents are streamed from disk
// when the archive is closed, so memory stays small whatever the size of the files; a read
// failure is kept so that the close can answer the system's text rather than libzip's.
#include <zip.h>

#include <filesystem>
#include <memory>
#include <string>

#include "commands/backup/entry_options.h"
#include "lib/result.h"

namespace vardik_lib::commands::backup {

// The largest file whose Deflate output surely fits the 32-bit sizes of an archive without ZIP64.
inline constexpr uint64_t kMaxEntrySize = 4293656963ull;

class ArchiveWriter {
 public:
  explicit ArchiveWriter(zip_t* archive) : archive_(archive), read_failure_(std::make_shared<std::string>()) {}

  // `name` without the final "/"; the entry is stored, with the folder bit in its mode.
  Status add_folder(const std::string& name, const EntryOptions& options);
  Status add_file(const std::string& name, const std::filesystem::path& source, uint64_t size,
                  const EntryOptions& options);

  // The text for a failed zip_close: the first read failure of a file, else libzip's own.
  std::string close_error() const;

 private:
  Status finish_entry(zip_int64_t index, uint32_t type_bits, const EntryOptions& options);

  zip_t* archive_;
  std::shared_ptr<std::string> read_failure_;
};

std::string zip_error_text(zip_t* archive);
std::string zip_error_text(int code);

}  // namespace vardik_lib::commands::backup
