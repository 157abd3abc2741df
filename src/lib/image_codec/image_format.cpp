/*
 * Tells which image format a file has, either from its extension or from its first bytes. The
 * signature test for a single format is the base: the content lookup runs it over the list of
 * formats, and the picture test falls back to a small scan for an SVG root element when no
 * signature fits. The functions work on views of the caller's bytes and keep no state.
 */
#include "lib/image_codec/image_format.h"

#include <cstdint>
#include <string>

#include "lib/ascii_text.h"
namespace vardik_lib::image_codec {
namespace {

// The formats tried on unknown content. Their signatures start with different bytes, so the order
// does not change the result, but a format left out of this list is never told from content.
constexpr ImageFormat kFormats[] = {ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Gif, ImageFormat::Bmp,
                                    ImageFormat::Webp};

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A BMP file header is followed by a DIB header whose first field is its own size, one of
// the sizes the format's versions define; "BM" alone begins too many texts.
bool is_bmp_header(std::string_view bytes) {
  // The size field takes up bytes 14 to 17, so 18 bytes must be there before it is read.
  if (bytes.size() < 18 || !bytes.starts_with("BM")) return false;
  const auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])); };
  // Little-endian: the bytes 28 00 00 00 (hex) give 40, which is accepted. The cast through
  // unsigned char keeps bytes from 0x80 up from being sign-extended.
  const uint32_t dib = byte(14) | byte(15) << 8 | byte(16) << 16 | byte(17) << 24;
  return dib == 12 || dib == 16 || dib == 40 || dib == 52 || dib == 56 || dib == 64 || dib == 108 || dib == 124;
}

// Skips what may stand between items before the root element; false when it does not end.
bool skip_to(std::string_view& text, std::string_view end) {
  // On success the caller's view is moved past the end mark: "<!-- a --> <svg" becomes " <svg".
  // Without an end mark the view stays as it was.
  const size_t at = text.find(end);
  if (at == std::string_view::npos) return false;
  text.remove_prefix(at + end.size());
  return true;
}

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
  // The extension comes without its dot: "PNG" is known, ".png" is not.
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
    case ImageFormat::Bmp: return is_bmp_header(bytes);
    // RIFF is a container that other files such as WAV use too, so the form type at byte 8 must
    // match as well. The length test comes first because substr throws when its start lies past
    // the end.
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

bool is_svg_document(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (;;) {
    while (!text.empty() && is_xml_space(text.front())) text.remove_prefix(1);
    if (text.starts_with("<?")) {
      if (!skip_to(text, "?>")) return false;
    } else if (text.starts_with("<!--")) {
      if (!skip_to(text, "-->")) return false;
    } else if (text.starts_with("<!DOCTYPE")) {
      // An internal subset in brackets may hold ">" of its own.
      const size_t open = text.find_first_of("[>");
      if (open == std::string_view::npos) return false;
      // With <!DOCTYPE svg [<!ENTITY a "b">]> the bracket is found before any ">", so the scan
      // first goes past "]" and the ">" of the entity does not end the declaration early.
      if (text[open] == '[' && !skip_to(text, "]")) return false;
      if (!skip_to(text, ">")) return false;
    } else {
      break;
    }
  }
  // At least five characters are needed because the one after the name is read next.
  if (!text.starts_with("<svg") || text.size() < 5) return false;
  const char after = text[4];
  // The name has to end here: "<svg/>" and "<svg width" pass, "<svgfoo>" does not.
  return is_xml_space(after) || after == '>' || after == '/';
}

bool is_image_content(std::string_view bytes) { return format_of_content(bytes).has_value() || is_svg_document(bytes); }

}  // namespace vardik_lib::image_codec
