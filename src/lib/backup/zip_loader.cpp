/*
 * Forwards both calls to functions looked up by name in the zip module, which answer through an
 * out parameter.
 */
#include <unistd.h>

#include "lib/backup/zip_archive.h"
#include "lib/on_demand_module.h"

namespace vardik_lib::backup_commands {

Result<std::unique_ptr<ZipWriter>> create_zip(const std::filesystem::path& path) {
  // Looked up once per process; a failure is kept too, so later calls repeat its error.
  static const Result<void*> entry = module_symbol(kZipModule, kCreateZipEntry);
  if (!entry) return fail(entry.error());
  Result<std::unique_ptr<ZipWriter>> writer = fail("");
  reinterpret_cast<CreateZipEntry>(*entry)(path, writer);
  return writer;
}

Result<std::unique_ptr<ZipReader>> open_zip(int fd) {
  static const Result<void*> entry = module_symbol(kZipModule, kOpenZipEntry);
  // No reader exists to take the descriptor, so it is closed here.
  if (!entry) {
    ::close(fd);
    return fail(entry.error());
  }
  Result<std::unique_ptr<ZipReader>> reader = fail("");
  reinterpret_cast<OpenZipEntry>(*entry)(fd, reader);
  return reader;
}

}  // namespace vardik_lib::backup_commands
