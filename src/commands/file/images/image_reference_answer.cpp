/*
 * Chooses between a short workspace reference and an absolute path for a file just written.
 */
#include "commands/file/images/image_reference_answer.h"

#include "lib/path_text.h"
#include "lib/real_path.h"

namespace vardik_lib::commands::file::images {
namespace fs = std::filesystem;

std::string image_reference_answer(std::string_view workspace, const fs::path& image_dir, const fs::path& written) {
  if (!workspace.empty()) {
    const fs::path own = real_path_or_empty(fs::path(workspace) / "images");
    // Without the empty test, two folders that both fail to resolve would compare equal and be
    // taken for the same one.
    if (!own.empty() && own == real_path_or_empty(image_dir)) return "images/" + path_text(written.filename());
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(written, ec);
  return path_text(ec ? written : absolute.lexically_normal());
}

}  // namespace vardik_lib::commands::file::images
