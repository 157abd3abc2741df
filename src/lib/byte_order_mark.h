#pragma once
// The UTF-8 byte-order mark some editors write first in a file. A front matter may sit right
// behind it; whatever rewrites such a note keeps the mark first.
#include <string_view>

namespace vardik_lib {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The mark `text` starts with ("" when none).
inline std::string_view leading_byte_order_mark(std::string_view text) {
  return text.starts_with(kByteOrderMark) ? kByteOrderMark : std::string_view();
}

}  // namespace vardik_lib
