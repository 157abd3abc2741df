#pragma once
// Picture sizes and 8-bit RGB pixels for the PDF export: PNG, JPEG, GIF, BMP (stb_image)
// and WebP (libwebp), the format always read from the content. A header that declares
// more than kMaxImagePixels is refused before anything is decoded.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace vardik_lib::commands::export_ {

inline constexpr uint64_t kMaxImagePixels = 100'000'000;

struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3, rows top to bottom
};

// From the header alone.
Result<ImageSize> read_image_size(std::string_view bytes);
// Alpha, where present, is dropped.
Result<RgbImage> decode_rgb(std::string_view bytes);

}  // namespace vardik_lib::commands::export_
