#pragma once
// What import_image and save_clipboard_image answer for a file they wrote.
#include <filesystem>
#include <string>
#include <string_view>

namespace vardik_lib::commands::file::images {

// "images/<name>" when `image_dir` is the workspace's images folder (compared resolved),
// else the absolute path of `written`.
std::string image_reference_answer(std::string_view workspace, const std::filesystem::path& image_dir,
                                   const std::filesystem::path& written);

}  // namespace vardik_lib::commands::file::images
