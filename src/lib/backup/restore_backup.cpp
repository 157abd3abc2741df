#include "lib/backup/restore_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "lib/backup/beneath.h"
#include "lib/backup/file_moves.h"
#include "lib/backup/staged_restore.h"
#include "lib/backup/uuid_v4.h"
#include "lib/backup/zip_archive.h"
#include "lib/os_error.h"

namespace vardik_lib::backup_commands {
namespace fs = std::filesystem;
namespace {

bool known_signature(const unsigned char bytes[4]) {
  if (bytes[0] != 0x50 || bytes[1] != 0x4B) return false;
  return (bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6) || (bytes[2] == 6 && bytes[3] == 6);
}

// The archive's private copy in the temp folder. It is made without a name where the file system
// allows, else its name is removed as soon as it is made, so that nothing is left behind however
// the process ends, even killed halfway through.
class TempCopy {
 public:
  ~TempCopy() { close(); }
  // Closed as soon as it is read, its unwritten pages are dropped rather than written out by
  // the restore's sync.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  Status make(const fs::path& source) {
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path(ec);
    if (ec) return fail(os_error_text(ec));
    auto in = open_regular_file(source);
    if (!in) return fail(in.error());
    // A named file would outlive a kill between its creation and its unlink.
    fd_ = ::open(folder.c_str(), O_RDWR | O_TMPFILE | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      const fs::path path = folder / ("vardik_restore_" + uuid_v4() + ".zip");
      fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd_ >= 0) ::unlink(path.c_str());
    }
    if (fd_ < 0) return fail(os_error_text(errno));
    return copy_fd_bytes(in->get(), fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Reads the archive from the start of `fd`; the descriptor stays the caller's.
Result<std::unique_ptr<ZipReader>> open_archive(int fd) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return fail(os_error_text(errno));
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return fail(os_error_text(errno));
  return open_zip(own);
}

}  // namespace

Status check_backup_file(const std::string& backup_path) {
  struct stat info {};
  if (::stat(backup_path.c_str(), &info) != 0) return fail(os_error_text(errno));
  if (S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
  // A pipe or a device would block the read or never end.
  if (!S_ISREG(info.st_mode)) return fail("Not a regular file: " + backup_path);
  if (info.st_size == 0) return fail("Backup file is empty (0 bytes)");
  auto file = open_regular_file(backup_path);
  if (!file) return fail(file.error());
  const int fd = file->get();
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
  auto archive = open_archive(copy.fd());
  if (!archive) return fail(archive.error());
  ZipReader& reader = **archive;
  return restore_entries(reader, fs::path(workspace_path), [&] {
    archive->reset();
    copy.close();
  });
}

}  // namespace vardik_lib::backup_commands
