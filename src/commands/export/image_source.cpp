#include "commands/export/image_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "lib/base64.h"
#include "lib/image_address.h"
#include "lib/os_error.h"
#include "lib/path_text.h"
#include "lib/percent_text.h"

namespace vardik_lib::commands::export_ {
namespace {

std::string outside_text(std::string_view shown) {
  return "Image is outside the workspace folder (" + std::string(shown) + ")";
}

bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator leaves an empty last component
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  char buffer[PATH_MAX];
  if (!::realpath(path.empty() ? "." : path.c_str(), buffer)) return fail(os_error_text(errno));
  return std::filesystem::path(buffer);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool is_asset_url(std::string_view src) {
  return image_address::after_asset_prefixes(src, image_address::PrefixMatch::InTurn).has_value();
}

std::string asset_url_path(std::string_view src) {
  const auto rest = image_address::after_asset_prefixes(src, image_address::PrefixMatch::InTurn);
  return lossy_utf8(percent_decode(rest.value_or(src)));
}

std::filesystem::path workspace_image_path(std::string_view src, std::string_view workspace) {
  const std::filesystem::path folder{std::string(workspace)};
  if (src.starts_with("/") || image_address::is_image_reference(src)) {
    while (src.starts_with("/")) src.remove_prefix(1);
    return folder / std::string(src);
  }
  return folder / "images" / std::string(src);
}

Result<ContainedFile> contain_in_workspace(const std::filesystem::path& path, std::string_view workspace) {
  const std::string shown = path_text(path);
  auto folder = canonical_path(std::filesystem::path{std::string(workspace)});
  if (!folder) return fail(folder.error() + " (" + std::string(workspace) + ")");
  auto file = canonical_path(path);
  if (!file) return fail(file.error() + " (" + shown + ")");
  if (!inside(*file, *folder)) return fail(outside_text(shown));
  return ContainedFile{shown, *file, *folder};
}

Result<std::string> read_contained(const ContainedFile& file) {
  const auto read_error = [&](int err) { return fail(os_error_text(err) + " (" + file.shown + ")"); };
  // O_NONBLOCK: a FIFO planted in the images folder must not hang the export.
  Descriptor fd(::open(file.canonical.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return read_error(errno);
  char opened[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd.get());
  const ssize_t n = ::readlink(link.c_str(), opened, sizeof opened - 1);
  if (n < 0) return read_error(errno);
  if (!inside(std::filesystem::path(std::string(opened, static_cast<size_t>(n))), file.workspace)) {
    return fail(outside_text(file.shown));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return read_error(errno);
  if (S_ISDIR(info.st_mode)) return read_error(EISDIR);
  std::string bytes;
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[1 << 16];
  while (true) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return read_error(errno);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

Result<ContainedFile> resolve_image_file(std::string_view src, std::string_view workspace) {
  if (src.starts_with("data:")) return fail("data URLs not supported");
  if (is_asset_url(src)) {
    const std::string path = asset_url_path(src);
    // The page only ever puts absolute paths into asset URLs.
    if (!path.starts_with("/") || path.find('\0') != std::string::npos) return fail(outside_text(path));
    return contain_in_workspace(std::filesystem::path(path), workspace);
  }
  return contain_in_workspace(workspace_image_path(src, workspace), workspace);
}

Result<std::string> resolve_image_path(std::string_view src, std::string_view workspace) {
  auto file = resolve_image_file(src, workspace);
  if (!file) return fail(file.error());
  return file->shown;
}

Result<std::string> load_image_bytes(std::string_view src, std::string_view workspace) {
  if (src.starts_with("data:")) {
    const size_t comma = src.find(',');
    if (comma == std::string_view::npos) return fail("Invalid data URL");
    return base64::decode(src.substr(comma + 1));
  }
  auto file = resolve_image_file(src, workspace);
  if (!file) return fail(file.error());
  return read_contained(*file);
}

}  // namespace vardik_lib::commands::export_
