// The strict decoder on any text: what it accepts is exactly what the encoder writes for
// the decoded bytes (nothing lenient slips through), in both padding forms.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace base64 = vardik_lib::base64;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto padded = base64::decode(text, base64::Padding::Required)) {
    if (base64::encode(*padded, true) != text) __builtin_trap();
  } else if (padded.error().empty()) {
    __builtin_trap();
  }
  if (auto bare = base64::decode(text, base64::Padding::Forbidden)) {
    if (base64::encode(*bare, false) != text) __builtin_trap();
  }
  return 0;
}
