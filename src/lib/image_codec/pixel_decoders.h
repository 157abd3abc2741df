#pragma once
// The two decoding libraries behind the codec: stb_image for PNG, JPEG, GIF and BMP, libwebp
// for WebP. They neither tell the format nor check the declared size; the codec does both.
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/image_codec/image_codec.h"
#include "lib/result.h"

namespace vardik_lib::image_codec {

struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bytes;  // width * height * channels, rows top to bottom
};

// `name` is the format's name for the error texts.
Result<ImageSize> stb_read_size(std::string_view bytes, const char* name);
// `channels` is 3 (alpha dropped) or 4.
Result<Pixels> stb_decode(std::string_view bytes, const char* name, int channels);

Result<ImageSize> webp_read_size(std::string_view bytes);
Result<Pixels> webp_decode(std::string_view bytes, int channels);

}  // namespace vardik_lib::image_codec
