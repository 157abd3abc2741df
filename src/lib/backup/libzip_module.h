#pragma once
// Inside the zip module: the libzip implementations behind zip_archive.h's entry points.
#include <zip.h>

#include "lib/backup/zip_archive.h"

namespace vardik_lib::backup_commands {

Result<std::unique_ptr<ZipWriter>> new_libzip_writer(const std::filesystem::path& path);
Result<std::unique_ptr<ZipReader>> new_libzip_reader(int fd);
// Store, Deflate and bzip2 go through libzip; LZMA, zstd and xz, which this libzip cannot
// decode, are read raw and decoded here.
Result<std::unique_ptr<ZipEntryReader>> new_libzip_entry_reader(zip_t* archive, zip_uint64_t index);

}  // namespace vardik_lib::backup_commands
