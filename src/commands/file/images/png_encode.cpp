/*
 * Turns raw RGBA pixels into a complete PNG in memory. A libspng context is set to encode into its
 * own buffer, then takes the header and all pixels in one call, and the finished buffer is copied
 * into the returned string. A failing step returns libspng's error text.
 */
#include "commands/file/images/png_encode.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace vardik_lib::commands::file::images {
namespace {

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

std::string spng_error(int code) { return std::string("PNG encoding failed: ") + spng_strerror(code); }

}  // namespace

Result<std::string> encode_png(uint32_t width, uint32_t height, const uint8_t* pixels) {
  std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return fail("PNG encoding failed: out of memory");
  if (int rc = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1); rc != 0) return fail(spng_error(rc));
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int rc = spng_set_ihdr(ctx.get(), &ihdr); rc != 0) return fail(spng_error(rc));
  // Widened before multiplying, as 32 bits would overflow: 40000 x 40000 x 4 is 6,400,000,000
  // bytes.
  const size_t length = static_cast<size_t>(width) * height * 4;
  if (int rc = spng_encode_image(ctx.get(), pixels, length, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE); rc != 0) {
    return fail(spng_error(rc));
  }
  size_t size = 0;
  int rc = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &size, &rc);
  if (!buffer) return fail(spng_error(rc));
  std::string out(static_cast<const char*>(buffer), size);
  // The buffer belongs to the caller once handed out; freeing the context does not release it.
  std::free(buffer);
  return out;
}

}  // namespace vardik_lib::commands::file::images
