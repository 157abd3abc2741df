#pragma once
// The image formats the codec reads, told from a file extension or from the bytes.
#include <optional>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::image_codec {

enum class ImageFormat { Png, Jpeg, Gif, Bmp, Webp };

// "PNG", "JPEG", "GIF", "BMP", "WebP": the name error texts use.
const char* format_name(ImageFormat format);

// "png", "jpg", "jpeg", "gif", "bmp", "webp" in any letter case; anything else is an error.
Result<ImageFormat> format_of_extension(std::string_view extension);

// Whether the bytes begin with the format's signature.
bool has_signature(std::string_view bytes, ImageFormat format);

// The format whose signature the bytes begin with, if any.
std::optional<ImageFormat> format_of_content(std::string_view bytes);

// Whether the bytes are an SVG document: its root element is svg, after an optional BOM,
// XML declaration, comments and document type.
bool is_svg_document(std::string_view bytes);

// Whether the bytes hold a picture: one of the formats above, or an SVG document.
bool is_image_content(std::string_view bytes);

}  // namespace vardik_lib::image_codec
