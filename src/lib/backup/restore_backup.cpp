#include "lib/backup/restore_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "commands/backup/archive_writer.h"
#include "lib/backup/file_moves.h"
#include "lib/backup/staged_restore.h"
#include "lib/backup/uuid_v4.h"
#include "lib/os_error.h"

namespace vardik_lib::backup_commands {
namespace fs = std::filesystem;
namespace {

bool known_signature(const unsigned char bytes[4]) {
  if (bytes[0] != 0x50 || bytes[1] != 0x4B) return false;
  return (bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6) || (bytes[2] == 6 && bytes[3] == 6);
}

class TempCopy {
 public:
  ~TempCopy() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  Status make(const fs::path& source) {
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path(ec);
    if (ec) return fail(os_error_text(ec));
    const fs::path path = folder / ("vardik_restore_" + uuid_v4() + ".zip");
    auto copied = copy_file_bytes(source, path, 0600);
    if (copied) path_ = path;
    return copied;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

class OpenArchive {
 public:
  ~OpenArchive() {
    if (archive_ != nullptr) zip_discard(archive_);
  }
  Status open(const fs::path& path) {
    // Opened by descriptor first, so that a failure to open the file answers the system's text.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(os_error_text(errno));
    ::close(fd);
    int code = 0;
    archive_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive_ == nullptr) return fail(commands::backup::zip_error_text(code));
    return {};
  }
  zip_t* get() const { return archive_; }

 private:
  zip_t* archive_ = nullptr;
};

}  // namespace

Status check_backup_file(const std::string& backup_path) {
  struct stat info {};
  if (::stat(backup_path.c_str(), &info) != 0) return fail(os_error_text(errno));
  if (info.st_size == 0) return fail("Backup file is empty (0 bytes)");
  const int fd = ::open(backup_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  unsigned char head[4];
  size_t got = 0;
  int err = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (err != 0) return fail(os_error_text(err));
  if (got < sizeof head) return fail("Unexpected end of file: the backup holds only " + std::to_string(got) + " bytes");
  if (!known_signature(head)) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "Not a valid ZIP file: signature mismatch (got [%02X, %02X, %02X, %02X]). File may be corrupt.",
                  head[0], head[1], head[2], head[3]);
    return fail(text);
  }
  return {};
}

Status restore_backup(const std::string& workspace_path, const std::string& backup_path) {
  if (auto finished = finish_interrupted_restores(workspace_path); !finished) return finished;
  if (auto checked = check_backup_file(backup_path); !checked) return checked;
  TempCopy copy;
  if (auto made = copy.make(backup_path); !made) return made;
  OpenArchive archive;
  if (auto opened = archive.open(copy.path()); !opened) return opened;
  return restore_entries(archive.get(), fs::path(workspace_path));
}

}  // namespace vardik_lib::backup_commands
