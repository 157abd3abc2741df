// The program's one copy of stb_image, kept private to this file.
#include <climits>
#include <string>

#include "lib/image_codec/pixel_decoders.h"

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

namespace vardik_lib::image_codec {
namespace {

// stb_image takes unsigned bytes; this is the same memory under another type, not a copy.
const stbi_uc* data_of(std::string_view bytes) { return reinterpret_cast<const stbi_uc*>(bytes.data()); }

// stb_image keeps just the reason of its latest failure, so this has to run before another stb
// call is made.
std::string with_reason(const std::string& what) {
  const char* reason = stbi_failure_reason();
  return what + ": " + (reason ? reason : "unknown error");
}

// The limit equals the largest 32-bit int, so a length that passes keeps its value in the cast to
// the int that stb_image takes.
Result<int> length_of(std::string_view bytes, const char* name) {
  if (bytes.size() > kMaxImageFileBytes) return fail(std::string("The ") + name + " file is too large");
  return static_cast<int>(bytes.size());
}

}  // namespace

Result<ImageSize> stb_read_size(std::string_view bytes, const char* name) {
  auto length = length_of(bytes, name);
  if (!length) return fail(length.error());
  int width = 0, height = 0, channels = 0;
  // Reads the header without decoding pixels. The channel count is required by the call but not
  // used.
  if (!stbi_info_from_memory(data_of(bytes), *length, &width, &height, &channels)) {
    return fail(with_reason(std::string("Invalid ") + name + " image"));
  }
  return ImageSize{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

Result<Pixels> stb_decode(std::string_view bytes, const char* name, int channels) {
  auto length = length_of(bytes, name);
  if (!length) return fail(length.error());
  int width = 0, height = 0, found = 0;
  // The last argument makes stb_image convert to the requested channel count; found receives the
  // count in the file, which may differ, so the size below is computed from channels.
  stbi_uc* pixels = stbi_load_from_memory(data_of(bytes), *length, &width, &height, &found, channels);
  if (!pixels) return fail(with_reason(std::string("The ") + name + " image could not be decoded"));
  Pixels out{static_cast<uint32_t>(width), static_cast<uint32_t>(height), {}};
  // A 2x3 image with 4 channels copies 24 bytes.
  out.bytes.assign(pixels, pixels + static_cast<size_t>(width) * height * channels);
  // The buffer belongs to stb_image's allocator and is released once its bytes are copied out.
  stbi_image_free(pixels);
  return out;
}

}  // namespace vardik_lib::image_codec
