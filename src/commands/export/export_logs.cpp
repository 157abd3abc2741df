#include "commands/export/export_logs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace vardik_lib::commands::export_ {

void append_to_log_file(const std::string& path, std::string_view message) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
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
