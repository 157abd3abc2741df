/*
 * Reads the size or the RGB pixels of a picture held in memory. Data with a WebP signature goes to
 * libwebp and everything else to stb_image, which recognises its own formats. decode_rgb always
 * runs read_image_size first, so the pixel limit is applied before a decoder allocates the full
 * picture.
 */
#include "commands/export/image_decode.h"

#include <webp/decode.h>

#include <cstring>

// Static so that another part of the program may carry its own copy of stb_image.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace vardik_lib::commands::export_ {
namespace {

// The four bytes between the two marks hold the RIFF length and are not compared. The size test
// has to come first, as it keeps both comparisons inside the data.
bool is_webp(std::string_view bytes) {
  return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

const uint8_t* data_of(std::string_view bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

// Takes 64-bit values so that the product of two int dimensions cannot overflow. The limit itself
// is allowed: 10000x10000 passes and 10001x10000 is refused.
Status check_pixels(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return fail("The image has no pixels");
  if (width * height > kMaxImagePixels) {
    return fail("The image is too large: " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
  }
  return {};
}

std::string stb_error(const char* what) {
  const char* reason = stbi_failure_reason();
  return std::string(what) + ": " + (reason ? reason : "unknown error");
}

}  // namespace

Result<ImageSize> read_image_size(std::string_view bytes) {
  if (is_webp(bytes)) {
    int width = 0, height = 0;
    if (!WebPGetInfo(data_of(bytes), bytes.size(), &width, &height)) return fail("The WebP image header is invalid");
    if (auto ok = check_pixels(width, height); !ok) return fail(ok.error());
    return ImageSize{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  }
  // stb_image takes the length as an int, so a longer input could not be passed on correctly.
  if (bytes.size() > INT32_MAX) return fail("The image is too large");
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data_of(bytes), static_cast<int>(bytes.size()), &width, &height, &channels)) {
    return fail(stb_error("The image format could not be read"));
  }
  if (auto ok = check_pixels(width, height); !ok) return fail(ok.error());
  return ImageSize{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

Result<RgbImage> decode_rgb(std::string_view bytes) {
  auto size = read_image_size(bytes);
  if (!size) return fail(size.error());
  RgbImage image;
  if (is_webp(bytes)) {
    int width = 0, height = 0;
    uint8_t* pixels = WebPDecodeRGB(data_of(bytes), bytes.size(), &width, &height);
    if (!pixels) return fail("The WebP image could not be decoded");
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    // The pixels are copied so that libwebp's buffer can be released here with its own free
    // function.
    image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * 3);
    WebPFree(pixels);
    return image;
  }
  int width = 0, height = 0, channels = 0;
  // The cast relies on the length test in read_image_size. The final 3 asks for RGB whatever the
  // file holds, so a grey picture is expanded to three bytes per pixel, while channels receives
  // the count in the file and is not used.
  stbi_uc* pixels = stbi_load_from_memory(data_of(bytes), static_cast<int>(bytes.size()), &width, &height, &channels, 3);
  if (!pixels) return fail(stb_error("The image could not be decoded"));
  image.width = static_cast<uint32_t>(width);
  image.height = static_cast<uint32_t>(height);
  image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * 3);
  stbi_image_free(pixels);
  return image;
}

}  // namespace vardik_lib::commands::export_
