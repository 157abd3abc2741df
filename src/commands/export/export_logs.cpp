#include "commands/export/export_logs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace vardik_lib::commands::export_ {

void append_to_log_file(const std::string& path, std::string_view message) {
  // The log lies in a workspace that may come from someone else: a link planted under its
  // name is not followed (it could lead to any file of the user's), and a FIFO neither
  // blocks the open nor takes the lines.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return;
  }
  size_t done = 0;
  while (done < message.size()) {
    const ssize_t n = ::write(fd, message.data() + done, message.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

std::string export_log_path(std::string_view workspace) {
  return (std::filesystem::path(std::string(workspace)) / "export_debug.log").string();
}

void log_msg(std::string_view folder, std::string_view message) {
  if (folder.empty()) return;
  append_to_log_file((std::filesystem::path(std::string(folder)) / "font_debug.log").string(), message);
}

}  // namespace vardik_lib::commands::export_
