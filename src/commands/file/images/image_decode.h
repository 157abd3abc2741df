#pragma once
// Decoding an image file into 8-bit RGBA with the decoder its extension names: stb_image
// for PNG, JPEG, GIF (first frame) and BMP, libwebp for WebP. Bytes of another format
// than the extension says are refused, and so is a declared size over kMaxImagePixels,
// before any pixel memory is taken.
#include <cstdint>
#include <string_view>

#include "lib/result.h"
#include "platform/clipboard.h"

namespace vardik_lib::commands::file::images {

inline constexpr uint64_t kMaxImagePixels = 100'000'000;

// `extension` as found in the file name, any letter case.
Result<vardik_platform::RgbaImage> decode_image(std::string_view bytes, std::string_view extension);

}  // namespace vardik_lib::commands::file::images
