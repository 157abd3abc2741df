// save_image_to_file and copy_image_to_clipboard: an image the editor shows, saved where the
// user chose or put on the clipboard.
#include <filesystem>

#include "assets/image_names.h"
#include "commands/file/images/image_commands.h"
#include "commands/file/whole_file.h"
#include "lib/atomic_file.h"
#include "lib/base64.h"
#include "lib/image_codec/image_codec.h"
#include "lib/os_error.h"
#include "platform/unavailable_clipboard.h"

namespace vardik_lib::commands::file {

// What source_data means depends on source_type: a path for "local", the encoded image itself for
// "base64". Both branches fill bytes before the destination is touched, so a bad source leaves it
// alone. The bytes are written as they are, with no check that they form an image.
Status save_image_to_file(const std::string& source_type, const std::string& source_data,
                          const std::string& dest_path) {
  std::string bytes;
  if (source_type == "local") {
    if (!path_present(source_data)) return fail("Source file does not exist: " + source_data);
    auto read = read_whole_file(source_data);
    if (!read) return fail(read.error());
    bytes = std::move(*read);
  } else if (source_type == "base64") {
    auto decoded = base64::decode(source_data, base64::Padding::Required);
    if (!decoded) return fail(decoded.error());
    bytes = std::move(*decoded);
  } else {
    return fail("Unknown source type: " + source_type);
  }
  // Replaced whole: a failed write leaves the file that was there.
  return write_file_atomic(dest_path, bytes);
}

// The file is read and decoded before the clipboard is looked for, so a missing or broken image is
// reported even where there is no clipboard.
Status copy_image_to_clipboard(vardik_platform::Services& services, const std::string& image_path) {
  const std::filesystem::path path(image_path);
  if (!path_present(path)) return fail("Image file does not exist");
  auto bytes = read_whole_file(path);
  if (!bytes) return fail(bytes.error());
  // Only the file name is passed on, so a dot in a folder name, as in a.b/shot, plays no part.
  auto picture = image_codec::decode_rgba(*bytes, assets::file_extension(path.filename().native()));
  if (!picture) return fail(picture.error());
  if (!services.clipboard) return fail(vardik_platform::kNoDisplayClipboard);
  return services.clipboard->write_image(*picture);
}

}  // namespace vardik_lib::commands::file
