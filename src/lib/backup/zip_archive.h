#pragma once
// The zip container of a backup, written and read through libzip. libzip, and the libcrypto
// it links, live in the module kZipModule, loaded with the first archive a run opens: runs
// that never back up or restore map neither.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "commands/backup/entry_options.h"
#include "lib/file_descriptor.h"
#include "lib/result.h"

namespace vardik_lib::backup_commands {

// Opens a file for reading when the archive is written; its failure is the archive's.
using FileOpener = std::function<Result<FileDescriptor>()>;

// An archive being written. File contents are streamed from disk when it is closed, so memory
// stays small whatever the size of the files. Dropped unwritten unless closed.
class ZipWriter {
 public:
  virtual ~ZipWriter() = default;
  // `name` without the final "/"; the entry is stored, with the folder bit in its mode.
  virtual Status add_folder(const std::string& name, const commands::backup::EntryOptions& options) = 0;
  virtual Status add_file(const std::string& name, FileOpener open, uint64_t size,
                          const commands::backup::EntryOptions& options) = 0;
  virtual uint64_t entry_count() const = 0;
  // Writes the archive out. A failure answers the first read failure of a file, else libzip's text.
  virtual Status close() = 0;
};

using ByteSink = std::function<Status(const char* data, size_t size)>;

// One entry's content as decompressed bytes, read once. The CRC and the declared size are
// checked, and an entry that inflates beyond its declared size stops at once.
class ZipEntryReader {
 public:
  virtual ~ZipEntryReader() = default;
  virtual Status read_all(const ByteSink& sink) = 0;
};

struct ZipEntry {
  std::string name;   // as the archive holds it
  uint64_t size = 0;  // declared, decompressed
};

class ZipReader {
 public:
  virtual ~ZipReader() = default;
  virtual int64_t entry_count() const = 0;
  virtual Result<ZipEntry> entry(uint64_t index) = 0;
  virtual Result<std::unique_ptr<ZipEntryReader>> open_entry(uint64_t index) = 0;
};

// A new archive at `path`, which is truncated.
Result<std::unique_ptr<ZipWriter>> create_zip(const std::filesystem::path& path);
// The archive in the file open at `fd`, read from its start; the reader takes the descriptor
// (closed at once when opening fails).
Result<std::unique_ptr<ZipReader>> open_zip(int fd);

inline constexpr std::string_view kZipModule = "vardik-zip.so";
// The module's side (C names, for dlsym).
using CreateZipEntry = void (*)(const std::filesystem::path& path, Result<std::unique_ptr<ZipWriter>>& out);
using OpenZipEntry = void (*)(int fd, Result<std::unique_ptr<ZipReader>>& out);
inline constexpr const char* kCreateZipEntry = "vardik_create_zip";
inline constexpr const char* kOpenZipEntry = "vardik_open_zip";

}  // namespace vardik_lib::backup_commands
