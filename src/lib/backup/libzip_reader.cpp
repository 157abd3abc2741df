// The backup archive's reader over libzip (in the zip module).
#include <unistd.h>

#include "lib/backup/libzip_error_text.h"
#include "lib/backup/libzip_module.h"

namespace vardik_lib::backup_commands {
namespace {

class LibzipReader final : public ZipReader {
 public:
  explicit LibzipReader(zip_t* archive) : archive_(archive) {}
  // Nothing is ever changed through this reader, so the archive is dropped without libzip trying
  // to write it back.
  ~LibzipReader() override { zip_discard(archive_); }
  LibzipReader(const LibzipReader&) = delete;
  LibzipReader& operator=(const LibzipReader&) = delete;

  int64_t entry_count() const override { return zip_get_num_entries(archive_, 0); }

  Result<ZipEntry> entry(uint64_t index) override {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, index, 0, &stat) != 0) return fail(zip_error_text(archive_));
    return ZipEntry{stat.name ? stat.name : "", stat.size};
  }

  Result<std::unique_ptr<ZipEntryReader>> open_entry(uint64_t index) override {
    // The entry reader reads through this archive's handle, so it has to be done with before this
    // object is destroyed.
    return new_libzip_entry_reader(archive_, index);
  }

 private:
  zip_t* archive_;
};

}  // namespace

Result<std::unique_ptr<ZipReader>> new_libzip_reader(int fd) {
  int code = 0;
  zip_t* archive = zip_fdopen(fd, 0, &code);
  // libzip takes the descriptor over only when it succeeds; on failure it is still ours and would
  // leak without the close.
  if (archive == nullptr) {
    ::close(fd);
    return fail(zip_error_text(code));
  }
  return std::make_unique<LibzipReader>(archive);
}

}  // namespace vardik_lib::backup_commands
