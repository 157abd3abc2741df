// The entry points of the zip module (vardik-zip.so).
#include "lib/backup/libzip_module.h"
#include "lib/on_demand_module.h"

namespace backup = vardik_lib::backup_commands;

VARDIK_MODULE_ENTRY void vardik_create_zip(const std::filesystem::path& path,
                                           vardik_lib::Result<std::unique_ptr<backup::ZipWriter>>& out) {
  // A failure travels in `out` as well.
  out = backup::new_libzip_writer(path);
}

// The descriptor is handed over: new_libzip_reader closes it when opening fails, and libzip owns
// it after that.
VARDIK_MODULE_ENTRY void vardik_open_zip(int fd, vardik_lib::Result<std::unique_ptr<backup::ZipReader>>& out) {
  out = backup::new_libzip_reader(fd);
}
