// The page's short-lived clipboard file. Both commands take only such a file's name, so
// that they cannot write over or remove any other file of the user.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "assets/image_names.h"
#include "lib/ascii_text.h"
#include "commands/file/images/image_commands.h"
#include "lib/os_error.h"

namespace vardik_lib::commands::file {
namespace {

Status check_temp_name(const std::string& image_path) {
  const std::string name = std::filesystem::path(image_path).filename().native();
  if (!name.starts_with("temp-clipboard-") ||
      !assets::is_image_extension(ascii_lower(assets::file_extension(name)))) {
    return fail("Invalid temporary image path: " + image_path);
  }
  return {};
}

}  // namespace

Status write_image_to_temp(const std::string& image_path, const std::vector<uint8_t>& image_data) {
  if (auto checked = check_temp_name(image_path); !checked) return checked;
  // Private to the user, and never through a link planted under that name.
  const int fd = ::open(image_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(os_error_text(errno));
  const uint8_t* data = image_data.data();
  size_t left = image_data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ::unlink(image_path.c_str());  // a cut-off image is never left for the page to use
      return fail(os_error_text(err));
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(image_path.c_str());
    return fail(os_error_text(err));
  }
  return {};
}

Status delete_temp_file(const std::string& image_path) {
  if (auto checked = check_temp_name(image_path); !checked) return checked;
  if (!path_present(image_path)) return {};
  if (::unlink(image_path.c_str()) != 0) return fail(os_error_text(errno));
  return {};
}

}  // namespace vardik_lib::commands::file
