#pragma once
// File-name rules shared by the image commands and the clean-up.
#include <string>
#include <string_view>

namespace vardik_lib::assets {

// The part after the last dot; empty when there is no dot or the only one leads the name.
std::string_view file_extension(std::string_view name);

// png, jpg, jpeg, gif, bmp, webp (already lower-cased).
bool is_image_extension(std::string_view lower_extension);

}  // namespace vardik_lib::assets
