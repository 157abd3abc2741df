#pragma once
// The image files of the editor: imported and pasted images, saving and copying a shown
// image, and the short-lived clipboard file.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/result.h"
#include "platform/services.h"

namespace vardik_lib::commands::file {

// Both answer "images/<name>" when `image_dir` is the workspace's own images folder, else
// the written file's absolute path (an "images/" reference would name another file).
Result<std::string> import_image(const std::string& workspace, const std::string& image_dir,
                                 const std::string& source_path);
Result<std::string> save_clipboard_image(vardik_platform::Services& services, const std::string& workspace,
                                         const std::string& image_dir);

// source_type "local" (source_data a file path) or "base64" (the file's bytes).
Status save_image_to_file(const std::string& source_type, const std::string& source_data,
                          const std::string& dest_path);

Status copy_image_to_clipboard(vardik_platform::Services& services, const std::string& image_path);

// Only for the page's clipboard file: a name "temp-clipboard-..." with an image extension.
Status write_image_to_temp(const std::string& image_path, const std::vector<uint8_t>& image_data);
Status delete_temp_file(const std::string& image_path);

}  // namespace vardik_lib::commands::file
