#pragma once
// Decoding PNG, JPEG, GIF (first frame), BMP and WebP into 8-bit pixels, through two
// doors: the format told from the content (the PDF export, which must show what a file
// holds whatever its name), or the format its file extension names (the clipboard copy,
// which refuses bytes of another format). A header that declares no pixels or more than
// kMaxImagePixels is refused before any pixel memory is taken.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/result.h"
#include "platform/clipboard.h"

namespace vardik_lib::image_codec {

inline constexpr uint64_t kMaxImagePixels = 100'000'000;

// The largest image file the decoders take (their lengths are int); readers of image files
// stop there.
inline constexpr size_t kMaxImageFileBytes = 2'147'483'647;

struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3, rows top to bottom
};

// Format from the content. From the header alone.
Result<ImageSize> read_image_size(std::string_view bytes);
// Format from the content. Alpha, where present, is dropped.
Result<RgbImage> decode_rgb(std::string_view bytes);

// Format from `extension` as found in the file name, any letter case.
Result<vardik_platform::RgbaImage> decode_rgba(std::string_view bytes, std::string_view extension);

}  // namespace vardik_lib::image_codec
