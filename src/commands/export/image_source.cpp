/*
 * Maps an image source to a file, makes sure that the file lies inside the workspace and reads it.
 * resolve_image_file builds the path and passes it to contain_in_workspace, whose ContainedFile is
 * what read_contained expects. The location is tested twice, once on the canonical path and once
 * on the opened descriptor. load_image_bytes joins these steps and also handles data URLs, which
 * involve no file.
 */
#include "commands/export/image_source.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "commands/file/whole_file.h"
#include "lib/base64.h"
#include "lib/image_codec/image_codec.h"
#include "lib/image_codec/image_format.h"
#include "lib/image_address.h"
#include "lib/os_error.h"
#include "lib/path_text.h"
#include "lib/percent_text.h"
#include "lib/real_path.h"

namespace vardik_lib::commands::export_ {
namespace {

namespace files = vardik_lib::commands::file;

std::string outside_text(std::string_view shown) {
  return "Image is outside the workspace folder (" + std::string(shown) + ")";
}

// Compares whole components, so /a/notes2/x.png is not inside /a/notes, which a plain text prefix
// test would accept. The folder itself counts as inside. Both paths must be canonical, since links
// and ".." are not resolved here.
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator leaves an empty last component
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

// An empty path, such as an empty workspace name, stands for the current directory.
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  return real_path(path.empty() ? std::filesystem::path(".") : path);
}

}  // namespace

bool is_asset_url(std::string_view src) {
  return image_address::after_asset_prefixes(src, image_address::PrefixMatch::InTurn).has_value();
}

// Decoding happens before callers test the path, so a slash, NUL or ".." written as a percent
// escape is judged in its real form.
std::string asset_url_path(std::string_view src) {
  const auto rest = image_address::after_asset_prefixes(src, image_address::PrefixMatch::InTurn);
  return lossy_utf8(percent_decode(rest.value_or(src)));
}

std::filesystem::path workspace_image_path(std::string_view src, std::string_view workspace) {
  const std::filesystem::path folder{std::string(workspace)};
  // With the workspace /w, "/pics/a.png" becomes /w/pics/a.png and "a.png" becomes
  // /w/images/a.png. The leading slashes must go because joining a folder with an absolute path
  // discards the folder. Any ".." is kept here and left to contain_in_workspace.
  if (src.starts_with("/") || image_address::is_image_reference(src)) {
    while (src.starts_with("/")) src.remove_prefix(1);
    return folder / std::string(src);
  }
  return folder / "images" / std::string(src);
}

// Keeps the path as it was built for messages, next to the canonical one used for opening.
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
  const auto with_name = [&](const files::ReadError& error) {
    // These two texts name the file already.
    if (error.kind == files::ReadFailure::NotRegular || error.kind == files::ReadFailure::TooLarge) {
      return fail(error.text);
    }
    return fail(error.text + " (" + file.shown + ")");
  };
  // Never blocks: a FIFO planted in the images folder must not hang the export.
  auto fd = files::open_without_blocking(file.canonical);
  if (!fd) return with_name(fd.error());
  char opened[PATH_MAX];
  // On Linux this link names the file behind the descriptor, so the test concerns what was really
  // opened and not what the path points to by now.
  const std::string link = "/proc/self/fd/" + std::to_string(fd->get());
  const ssize_t n = ::readlink(link.c_str(), opened, sizeof opened - 1);
  if (n < 0) return fail(os_error_text(errno) + " (" + file.shown + ")");
  // readlink adds no terminating NUL, so the string is built from the returned length.
  if (!inside(std::filesystem::path(std::string(opened, static_cast<size_t>(n))), file.workspace)) {
    return fail(outside_text(file.shown));
  }
  // Reads from the descriptor just tested; opening the path again would make that test worthless.
  auto bytes = files::read_opened_file(*fd, file.shown, image_codec::kMaxImageFileBytes);
  if (!bytes) return with_name(bytes.error());
  // Any file of the workspace can be named as a source; only pictures leave in an export.
  if (!image_codec::is_image_content(*bytes)) return fail("Not an image (" + file.shown + ")");
  return std::move(*bytes);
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
  // Returns the path as built from the source, with links unresolved, although the containment
  // test ran on the canonical one.
  return file->shown;
}

Result<std::string> load_image_bytes(std::string_view src, std::string_view workspace) {
  if (src.starts_with("data:")) {
    // Only the part after the first comma is decoded; the media type and encoding named before it
    // are not examined.
    const size_t comma = src.find(',');
    if (comma == std::string_view::npos) return fail("Invalid data URL");
    return base64::decode(src.substr(comma + 1));
  }
  auto file = resolve_image_file(src, workspace);
  if (!file) return fail(file.error());
  return read_contained(*file);
}

}  // namespace vardik_lib::commands::export_
