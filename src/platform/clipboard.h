#pragma once
// The system clipboard as the commands see it: text and RGBA pictures.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/result.h"

namespace vardik_platform {

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes, rows top to bottom
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual vardik_lib::Result<std::string> read_text() = 0;
  virtual vardik_lib::Status write_text(const std::string& text) = 0;
  virtual vardik_lib::Result<RgbaImage> read_image() = 0;
  virtual vardik_lib::Status write_image(const RgbaImage& image) = 0;
};

}  // namespace vardik_platform
