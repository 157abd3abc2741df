/*
 * Builds small pictures in memory for the export tests. One gradient feeds both the PNG and the
 * WebP encoder, while the header-only variant is put together by hand. The encoders' results are
 * not checked, so callers should pass sizes above zero.
 */
#pragma once
// Small generated pictures for the export tests.
#include <spng.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vardik_lib::test {

inline std::vector<uint8_t> gradient_pixels(uint32_t width, uint32_t height) {
  // Widening to size_t before multiplying keeps large dimensions from overflowing 32 bits.
  std::vector<uint8_t> rgb(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(size_t{y} * width + x) * 3];
      // Runs from 0 to 255 across the row, so a width of 3 gives 0, 127, 255. The divisor of 1
      // avoids dividing by zero for a single column.
      p[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
      p[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
      p[2] = 160;
    }
  }
  return rgb;
}

inline std::string png_bytes(uint32_t width, uint32_t height) {
  std::vector<uint8_t> rgb = gradient_pixels(width, height);
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  spng_set_ihdr(ctx, &ihdr);
  spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t length = 0;
  int error = 0;
  // The buffer now belongs to the caller, so it is copied and then freed separately from the
  // context.
  void* buffer = spng_get_png_buffer(ctx, &length, &error);
  std::string out(static_cast<const char*>(buffer), length);
  std::free(buffer);
  spng_ctx_free(ctx);
  return out;
}

inline std::string webp_bytes(uint32_t width, uint32_t height) {
  std::vector<uint8_t> rgb = gradient_pixels(width, height);
  uint8_t* output = nullptr;
  const size_t length = WebPEncodeLosslessRGB(rgb.data(), static_cast<int>(width), static_cast<int>(height),
                                              static_cast<int>(width * 3), &output);
  std::string out(reinterpret_cast<const char*>(output), length);
  WebPFree(output);
  return out;
}

// A PNG signature and header that declare a size, with no pixel data behind them.
inline std::string png_header_only(uint32_t width, uint32_t height) {
  const auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // The explicit length keeps the zero bytes, which would otherwise end the string early.
  std::string body = "IHDR" + be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
  // A PNG checksum covers the chunk type and data but not the length field, which is 13 here: 4 +
  // 4 + 5.
  const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + body + be32(crc);
}

}  // namespace vardik_lib::test
