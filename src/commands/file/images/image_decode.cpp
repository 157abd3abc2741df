/*
 * Picks a format from the extension, checks that the leading bytes bear it out, and then hands the
 * data to libwebp or stb_image. Both decoding paths have the same shape: read the header, check
 * the declared size, decode, copy the pixels into the answer's own vector and free the library's
 * buffer. A failure at any step is answered as text and ends the decoding.
 */
#include "commands/file/images/image_decode.h"

#include <webp/decode.h>

#include <climits>
#include <cstring>
#include <string>

#include "assets/image_names.h"

// Static: the export carries its own copy of stb_image.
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

namespace vardik_lib::commands::file::images {
namespace {

using vardik_platform::RgbaImage;

enum class Format { Png, Jpeg, Gif, Bmp, Webp };

struct FormatInfo {
  Format format;
  const char* name;
};

// Expects the extension without its dot. Matching uses the lower-cased copy, while the error text
// quotes the caller's spelling.
Result<FormatInfo> format_of(std::string_view extension) {
  const std::string lower = assets::ascii_lower(extension);
  if (lower == "png") return FormatInfo{Format::Png, "PNG"};
  if (lower == "jpg" || lower == "jpeg") return FormatInfo{Format::Jpeg, "JPEG"};
  if (lower == "gif") return FormatInfo{Format::Gif, "GIF"};
  if (lower == "bmp") return FormatInfo{Format::Bmp, "BMP"};
  if (lower == "webp") return FormatInfo{Format::Webp, "WebP"};
  if (lower.empty()) return fail("The image format cannot be told: the file name has no extension");
  return fail("Unsupported image format: ." + std::string(extension));
}

bool has_signature(std::string_view bytes, Format format) {
  switch (format) {
    case Format::Png: return bytes.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8));
    case Format::Jpeg: return bytes.starts_with("\xFF\xD8\xFF");
    case Format::Gif: return bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a");
    case Format::Bmp: return bytes.starts_with("BM");
    case Format::Webp:
      // RIFF files hold other kinds of data too, so the four bytes at offset 8 must also match.
      // The size test has to come first, because substr throws when it starts past the end.
      return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
  }
  return false;
}

const uint8_t* data_of(std::string_view bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

// The 64-bit parameters keep the product of two int sizes from wrapping. The limit itself is
// allowed: 20000 by 5000 is exactly 100,000,000 and passes, 20000 by 5001 is refused.
Status check_size(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return fail("The image has no pixels");
  if (width * height > kMaxImagePixels) {
    return fail("The image is too large: " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels (at most " + std::to_string(kMaxImagePixels) + ")");
  }
  return {};
}

// stb_image keeps only its latest failure text, so this must be called straight after the call
// that failed.
std::string stb_reason(const char* what) {
  const char* reason = stbi_failure_reason();
  return std::string(what) + ": " + (reason ? reason : "unknown error");
}

Result<RgbaImage> decode_webp(std::string_view bytes) {
  int width = 0, height = 0;
  if (!WebPGetInfo(data_of(bytes), bytes.size(), &width, &height)) return fail("Invalid WebP image header");
  if (auto ok = check_size(width, height); !ok) return fail(ok.error());
  uint8_t* pixels = WebPDecodeRGBA(data_of(bytes), bytes.size(), &width, &height);
  if (!pixels) return fail("The WebP image could not be decoded");
  RgbaImage image{static_cast<uint32_t>(width), static_cast<uint32_t>(height), {}};
  // Four bytes per pixel with no padding between rows, so 3 by 2 pixels take 24 bytes. The cast on
  // the first factor makes the whole product size_t instead of int.
  image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
  WebPFree(pixels);
  return image;
}

Result<RgbaImage> decode_stb(std::string_view bytes, const char* name) {
  // stb_image takes the length as an int, so a longer input has to be refused before the cast
  // below.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail(std::string("The ") + name + " file is too large");
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data_of(bytes), length, &width, &height, &channels)) {
    return fail(stb_reason((std::string("Invalid ") + name + " image").c_str()));
  }
  if (auto ok = check_size(width, height); !ok) return fail(ok.error());
  // The final 4 asks for RGBA whatever the file stores; channels receives the file's own count and
  // is not used afterwards.
  stbi_uc* pixels = stbi_load_from_memory(data_of(bytes), length, &width, &height, &channels, 4);
  if (!pixels) return fail(stb_reason((std::string("The ") + name + " image could not be decoded").c_str()));
  RgbaImage image{static_cast<uint32_t>(width), static_cast<uint32_t>(height), {}};
  image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
  // The buffer came from stb_image, so it goes back through its own free function once the copy is
  // made.
  stbi_image_free(pixels);
  return image;
}

}  // namespace

Result<RgbaImage> decode_image(std::string_view bytes, std::string_view extension) {
  auto format = format_of(extension);
  if (!format) return fail(format.error());
  // stb_image detects the format from the content and would decode a GIF named .png, so a mismatch
  // has to be caught here.
  if (!has_signature(bytes, format->format)) return fail(std::string("The file is not a ") + format->name + " image");
  if (format->format == Format::Webp) return decode_webp(bytes);
  return decode_stb(bytes, format->name);
}

}  // namespace vardik_lib::commands::file::images
