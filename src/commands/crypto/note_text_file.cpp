/*
 * Reads a whole note into memory and answers its text only if it is valid UTF-8.
 */
#include "commands/crypto/note_text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "lib/os_error.h"
#include "lib/path_text.h"

namespace vardik_lib::commands::crypto {

Result<std::string> read_note_text(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because `close` may overwrite `errno`.
      const int err = errno;
      ::close(fd);
      return fail(os_error_text(err));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // Checked on the joined text, since a multi-byte character may be split between two reads.
  if (!is_valid_utf8(text)) return fail(std::string(kNotUtf8));
  return text;
}

}  // namespace vardik_lib::commands::crypto
