/*
 * Reads the size of a WebP image from its header and decodes it into 3 or 4 channels through
 * libwebp. The decoded buffer is copied into a vector, so callers never hold memory that libwebp
 * allocated.
 */
#include <webp/decode.h>

#include "lib/image_codec/pixel_decoders.h"

namespace vardik_lib::image_codec {
namespace {

const uint8_t* data_of(std::string_view bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

}  // namespace

Result<ImageSize> webp_read_size(std::string_view bytes) {
  int width = 0, height = 0;
  if (!WebPGetInfo(data_of(bytes), bytes.size(), &width, &height)) return fail("Invalid WebP image header");
  return ImageSize{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

Result<Pixels> webp_decode(std::string_view bytes, int channels) {
  int width = 0, height = 0;
  // Every count other than 4 decodes as RGB, so the copy size below is right for 3 and 4 alone.
  uint8_t* pixels = channels == 4 ? WebPDecodeRGBA(data_of(bytes), bytes.size(), &width, &height)
                                  : WebPDecodeRGB(data_of(bytes), bytes.size(), &width, &height);
  if (!pixels) return fail("The WebP image could not be decoded");
  Pixels out{static_cast<uint32_t>(width), static_cast<uint32_t>(height), {}};
  out.bytes.assign(pixels, pixels + static_cast<size_t>(width) * height * channels);
  // Memory from the WebPDecode functions is given back through WebPFree.
  WebPFree(pixels);
  return out;
}

}  // namespace vardik_lib::image_codec
