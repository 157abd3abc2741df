/*
 * Splits the extension off a file name and tells whether an extension names an accepted image
 * type.
 */
#include "assets/image_names.h"

#include <array>

namespace vardik_lib::assets {

// "a.tar.gz" gives "gz"; ".png" and "photo." both give an empty text.
std::string_view file_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool is_image_extension(std::string_view lower_extension) {
  static constexpr std::array<std::string_view, 6> kAccepted = {"png", "jpg", "jpeg", "gif", "bmp", "webp"};
  for (std::string_view accepted : kAccepted) {
    if (lower_extension == accepted) return true;
  }
  return false;
}

}  // namespace vardik_lib::assets
