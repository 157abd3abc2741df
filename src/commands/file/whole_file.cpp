/*
 * Reads whole files in two steps: an open that cannot stall, then a check of the opened descriptor
 * before any byte is read. Checking the descriptor rather than the path means the file judged is
 * the file read, even if the name is replaced in between. The outer functions chain these steps
 * and reduce the typed error to its text.
 */
#include "commands/file/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/os_error.h"
#include "lib/path_text.h"

namespace vardik_lib::commands::file {
namespace {

std::unexpected<ReadError> failure(ReadFailure kind, std::string text) {
  return std::unexpected(ReadError{kind, std::move(text)});
}

// ENOENT alone counts as Missing, so callers can tell an absent file from one that cannot be read.
std::unexpected<ReadError> system_failure(int err) {
  return failure(err == ENOENT ? ReadFailure::Missing : ReadFailure::Failed, os_error_text(err));
}

bool is_special(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode); }

}  // namespace

std::expected<FileDescriptor, ReadError> open_without_blocking(const std::filesystem::path& path) {
  // O_NOCTTY keeps a terminal device from becoming the process's controlling terminal.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.valid()) return fd;
  // Saved at once, because the stat below may overwrite errno.
  const int err = errno;
  // A socket cannot be opened at all (ENXIO); say what it is rather than the bare errno.
  struct stat info {};
  if (err == ENXIO && ::stat(path.c_str(), &info) == 0 && is_special(info.st_mode)) {
    return failure(ReadFailure::NotRegular, not_regular_file_text(path));
  }
  return system_failure(err);
}

ReadResult read_opened_file(const FileDescriptor& fd, const std::filesystem::path& path, size_t max_bytes) {
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return system_failure(errno);
  if (S_ISDIR(info.st_mode)) return system_failure(EISDIR);
  if (!S_ISREG(info.st_mode)) return failure(ReadFailure::NotRegular, not_regular_file_text(path));
  const auto too_large = [&] {
    return failure(ReadFailure::TooLarge,
                   "File is larger than " + std::to_string(max_bytes) + " bytes (" + path_text(path) + ")");
  };
  // Refuses by the reported size first, before memory is reserved for it.
  if (static_cast<unsigned long long>(info.st_size) > max_bytes) return too_large();
  // Regular files never block; the flag was only for the open.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

  std::string bytes;
  bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_failure(errno);
    }
    if (n == 0) break;
    // The file may grow while it is read: the bound holds all the same.
    if (static_cast<size_t>(n) > max_bytes - bytes.size()) return too_large();
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

ReadResult read_regular_file(const std::filesystem::path& path, size_t max_bytes) {
  auto fd = open_without_blocking(path);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return read_opened_file(*fd, path, max_bytes);
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  auto bytes = read_regular_file(path);
  if (!bytes) return fail(std::move(bytes.error().text));
  return std::move(*bytes);
}

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  // A failed read skips the check and keeps its own error text.
  if (bytes && !is_valid_utf8(*bytes)) return fail(std::string(kNotUtf8));
  return bytes;
}

}  // namespace vardik_lib::commands::file
