#pragma once
// PNG encoding of an RGBA picture (8 bits per channel, alpha kept) with libspng.
#include <cstdint>
#include <string>

#include "lib/result.h"

namespace vardik_lib::commands::file::images {

// `pixels` holds at least width * height * 4 bytes, rows top to bottom.
Result<std::string> encode_png(uint32_t width, uint32_t height, const uint8_t* pixels);

}  // namespace vardik_lib::commands::file::images
