// import_image and save_clipboard_image: new files in the image folder, never replacing one.
#include <ctime>
#include <filesystem>
#include <limits>

#include "commands/file/images/image_commands.h"
#include "commands/file/images/image_reference_answer.h"
#include "commands/file/images/new_image_file.h"
#include "commands/file/images/new_image_names.h"
#include "commands/file/images/png_encode.h"
#include "commands/file/whole_file.h"
#include "commands/file/workspace.h"
#include "lib/os_error.h"
#include "platform/unavailable_clipboard.h"

namespace vardik_lib::commands::file {
namespace {

namespace fs = std::filesystem;

// The wall clock is needed here because the value is turned into a calendar date for the file
// name.
timespec now_realtime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace

// Reads the source completely before the new file is created, so a failing read leaves no empty
// image behind. The bytes are written as they were read, without decoding.
Result<std::string> import_image(const std::string& workspace, const std::string& image_dir,
                                 const std::string& source_path) {
  const fs::path folder(image_dir);
  if (auto made = create_folder_if_missing(folder); !made) return fail(made.error());
  const fs::path source(source_path);
  if (!path_present(source)) return fail("Source image file does not exist");
  const std::string extension = images::import_extension(source.filename().native());
  const timespec now = now_realtime();
  auto bytes = read_whole_file(source);
  if (!bytes) return fail(bytes.error());
  auto written = images::write_new_file(folder, images::imported_stem(now), extension, *bytes);
  if (!written) return fail(written.error());
  return images::image_reference_answer(workspace, folder, *written);
}

// The folder is made before the clipboard is looked at, so it exists afterwards even when there is
// no clipboard or no picture in it.
Result<std::string> save_clipboard_image(vardik_platform::Services& services, const std::string& workspace,
                                         const std::string& image_dir) {
  const fs::path folder(image_dir);
  if (auto made = create_folder_if_missing(folder); !made) return fail(made.error());
  if (!services.clipboard) return fail(vardik_platform::kNoDisplayClipboard);
  auto picture = services.clipboard->read_image();
  if (!picture) return fail(picture.error());
  const timespec now = now_realtime();
  // Widened to 64 bits for the test below, which divides the limit instead of multiplying the
  // sizes and so cannot wrap itself. Its height test keeps zero out of the division.
  const uint64_t width = picture->width, height = picture->height;
  // Overflow of the byte count counts as too small.
  if (height != 0 && width > std::numeric_limits<uint64_t>::max() / 4 / height) {
    return fail("Failed to create image buffer");
  }
  // encode_png receives a bare pointer and no length, so a short buffer has to be stopped here: 10
  // by 4 pixels need 160 bytes. A longer buffer is accepted.
  if (picture->pixels.size() < width * height * 4) return fail("Failed to create image buffer");
  auto png = images::encode_png(picture->width, picture->height, picture->pixels.data());
  if (!png) return fail(png.error());
  // The nanoseconds in the stem make a clash unlikely, and write_new_file numbers the name if one
  // happens.
  auto written = images::write_new_file(folder, images::pasted_stem(now), "png", *png);
  if (!written) return fail(written.error());
  return images::image_reference_answer(workspace, folder, *written);
}

}  // namespace vardik_lib::commands::file
