#include "lib/image_codec/image_format.h"

#include <string>

#include "lib/ascii_text.h"
namespace vardik_lib::image_codec {
namespace {

constexpr ImageFormat kFormats[] = {ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Gif, ImageFormat::Bmp,
                                    ImageFormat::Webp};

}  // namespace

const char* format_name(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Gif: return "GIF";
    case ImageFormat::Bmp: return "BMP";
    case ImageFormat::Webp: return "WebP";
  }
  return "";
}

Result<ImageFormat> format_of_extension(std::string_view extension) {
  const std::string lower = ascii_lower(extension);
  if (lower == "png") return ImageFormat::Png;
  if (lower == "jpg" || lower == "jpeg") return ImageFormat::Jpeg;
  if (lower == "gif") return ImageFormat::Gif;
  if (lower == "bmp") return ImageFormat::Bmp;
  if (lower == "webp") return ImageFormat::Webp;
  if (lower.empty()) return fail("The image format cannot be told: the file name has no extension");
  return fail("Unsupported image format: ." + std::string(extension));
}

bool has_signature(std::string_view bytes, ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return bytes.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8));
    case ImageFormat::Jpeg: return bytes.starts_with("\xFF\xD8\xFF");
    case ImageFormat::Gif: return bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a");
    case ImageFormat::Bmp: return bytes.starts_with("BM");
    case ImageFormat::Webp: return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
  }
  return false;
}

std::optional<ImageFormat> format_of_content(std::string_view bytes) {
  for (const ImageFormat format : kFormats) {
    if (has_signature(bytes, format)) return format;
  }
  return std::nullopt;
}

}  // namespace vardik_lib::image_codec
