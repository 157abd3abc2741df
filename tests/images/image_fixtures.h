/*
 * Makes small pictures and encodes them as PNG or WebP in memory, and stands in for the system
 * clipboard. A test builds a picture, encodes it, and compares what the code under test decodes
 * with the original pixels. Both encoders are lossless, so that comparison can be exact.
 */
#pragma once
// Small pictures made in the tests, and a clipboard that keeps one picture in memory.
#include <spng.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"

namespace vardik_lib::test {

// Distinct colours per pixel, alpha varying too.
inline vardik_platform::RgbaImage pattern_image(uint32_t width, uint32_t height) {
  // Widening to size_t first keeps the byte count from wrapping in 32 bits.
  vardik_platform::RgbaImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &image.pixels[(size_t{y} * width + x) * 4];
      p[0] = static_cast<uint8_t>(x * 40);
      p[1] = static_cast<uint8_t>(y * 60);
      p[2] = static_cast<uint8_t>(200 - x * 10);
      // An odd number minus a multiple of 20 stays odd even when it wraps, so alpha is never 0.
      // That matters for WebP, whose lossless encoder may change colours under fully transparent
      // pixels.
      p[3] = static_cast<uint8_t>(255 - (x + y) * 20);
    }
  }
  return image;
}

inline std::string png_of(const vardik_platform::RgbaImage& image) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  // Must be set before encoding, or there is no internal buffer to fetch afterwards.
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = image.width;
  ihdr.height = image.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  spng_encode_image(ctx, image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t length = 0;
  int error = 0;
  // The caller owns this buffer, so it is copied and then released with free, apart from the
  // context.
  void* buffer = spng_get_png_buffer(ctx, &length, &error);
  std::string out(static_cast<const char*>(buffer), length);
  std::free(buffer);
  spng_ctx_free(ctx);
  return out;
}

inline std::string webp_of(const vardik_platform::RgbaImage& image) {
  uint8_t* output = nullptr;
  const size_t length = WebPEncodeLosslessRGBA(image.pixels.data(), static_cast<int>(image.width),
                                               static_cast<int>(image.height), static_cast<int>(image.width * 4),
                                               &output);
  std::string out(reinterpret_cast<const char*>(output), length);
  // Memory allocated by libwebp goes back through its own function.
  WebPFree(output);
  return out;
}

// One red pixel.
inline std::string one_pixel_gif() {
  // The length is explicit because the data contains zero bytes.
  return std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                     "\x02\x02\x44\x01\x00;",
                     35);
}

// Tests set image to choose what a paste finds and read it to see what a copy wrote; empty means
// no picture. The text calls simply fail.
class FakeClipboard final : public vardik_platform::Clipboard {
 public:
  Result<std::string> read_text() override { return fail("no text"); }
  Status write_text(const std::string&) override { return fail("no text"); }
  Result<vardik_platform::RgbaImage> read_image() override {
    if (!image) return fail("The clipboard holds no image");
    return *image;
  }
  Status write_image(const vardik_platform::RgbaImage& written) override {
    image = written;
    return {};
  }

  std::optional<vardik_platform::RgbaImage> image;
};

}  // namespace vardik_lib::test
