/*
 * Creates a file under the first free name and writes its bytes through to disk before answering
 * the path. O_EXCL makes the test for a free name and the creation one step, so two writers cannot
 * end up with the same file.
 */
#include "commands/file/images/new_image_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "lib/os_error.h"

namespace vardik_lib::commands::file::images {
namespace {

constexpr int kMaxAttempts = 10000;

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // A signal came before any byte was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    // write may take fewer bytes than asked; the loop carries on with the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (::fsync(fd) != 0) return fail(os_error_text(errno));
  return {};
}

}  // namespace

Result<std::filesystem::path> write_new_file(const std::filesystem::path& folder, const std::string& stem,
                                             const std::string& extension, std::string_view bytes) {
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const std::string name = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + "." + extension;
    const std::filesystem::path path = folder / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return fail(os_error_text(errno));
    }
    Status written = write_all(fd, bytes);
    // close runs even after a failed write, and its own error counts only when nothing failed
    // earlier.
    if (::close(fd) != 0 && written) written = fail(os_error_text(errno));
    if (!written) {
      ::unlink(path.c_str());
      return fail(written.error());
    }
    return path;
  }
  return fail(os_error_text(EEXIST));
}

}  // namespace vardik_lib::commands::file::images
