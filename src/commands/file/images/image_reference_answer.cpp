#include "commands/file/images/image_reference_answer.h"

#include <cstdlib>

#include "lib/path_text.h"

namespace vardik_lib::commands::file::images {
namespace {

namespace fs = std::filesystem;

fs::path resolved(const fs::path& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  fs::path out(real);
  std::free(real);
  return out;
}

}  // namespace

std::string image_reference_answer(std::string_view workspace, const fs::path& image_dir, const fs::path& written) {
  if (!workspace.empty()) {
    const fs::path own = resolved(fs::path(workspace) / "images");
    if (!own.empty() && own == resolved(image_dir)) return "images/" + path_text(written.filename());
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(written, ec);
  return path_text(ec ? written : absolute.lexically_normal());
}

}  // namespace vardik_lib::commands::file::images
