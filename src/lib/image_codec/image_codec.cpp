/*
 * Turns the bytes of an image file into a size or into RGB or RGBA pixels. The public functions
 * first settle the format, from the content or from the extension, and then share one path: the
 * size is read from the header, checked against the pixel limit, and only then does the library
 * for that format decode. Errors pass up unchanged as text.
 */
#include "lib/image_codec/image_codec.h"

#include <string>

#include "lib/image_codec/image_format.h"
#include "lib/image_codec/pixel_decoders.h"

namespace vardik_lib::image_codec {
namespace {

Status check_size(ImageSize size) {
  const uint64_t width = size.width, height = size.height;
  if (width == 0 || height == 0) return fail("The image has no pixels");
  // Both factors come from 32-bit fields, so the 64-bit product cannot overflow. 20000x5000 is
  // exactly the limit and passes; 20000x5001 is refused.
  if (width * height > kMaxImagePixels) {
    return fail("The image is too large: " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels (at most " + std::to_string(kMaxImagePixels) + ")");
  }
  return {};
}

Result<ImageSize> checked_size(std::string_view bytes, ImageFormat format) {
  auto size = format == ImageFormat::Webp ? webp_read_size(bytes) : stb_read_size(bytes, format_name(format));
  if (!size) return fail(size.error());
  if (auto ok = check_size(*size); !ok) return fail(ok.error());
  return *size;
}

// The header is read and checked first, so a huge declared size takes no memory.
Result<Pixels> decode(std::string_view bytes, ImageFormat format, int channels) {
  if (auto size = checked_size(bytes, format); !size) return fail(size.error());
  if (format == ImageFormat::Webp) return webp_decode(bytes, channels);
  return stb_decode(bytes, format_name(format), channels);
}

// Knows just the formats with a signature, so SVG content ends in this error.
Result<ImageFormat> content_format(std::string_view bytes) {
  if (auto format = format_of_content(bytes)) return *format;
  return fail("The image format could not be read");
}

}  // namespace

Result<ImageSize> read_image_size(std::string_view bytes) {
  auto format = content_format(bytes);
  if (!format) return fail(format.error());
  return checked_size(bytes, *format);
}

Result<RgbImage> decode_rgb(std::string_view bytes) {
  auto format = content_format(bytes);
  if (!format) return fail(format.error());
  auto pixels = decode(bytes, *format, 3);
  if (!pixels) return fail(pixels.error());
  return RgbImage{pixels->width, pixels->height, std::move(pixels->bytes)};
}

Result<vardik_platform::RgbaImage> decode_rgba(std::string_view bytes, std::string_view extension) {
  auto format = format_of_extension(extension);
  if (!format) return fail(format.error());
  // The extension decides here: PNG bytes named .jpg fail with "The file is not a JPEG image" and
  // are not decoded as PNG.
  if (!has_signature(bytes, *format)) return fail(std::string("The file is not a ") + format_name(*format) + " image");
  auto pixels = decode(bytes, *format, 4);
  if (!pixels) return fail(pixels.error());
  return vardik_platform::RgbaImage{pixels->width, pixels->height, std::move(pixels->bytes)};
}

}  // namespace vardik_lib::image_codec
