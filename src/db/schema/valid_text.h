#pragma once
// UTF-8 validity of stored text, with a quick pass for the common all-ASCII case.
#include <string_view>

#include "lib/path_text.h"

namespace vardik_lib::db::schema {

inline bool is_valid_text(std::string_view bytes) {
  unsigned char high = 0;
  for (const char c : bytes) high |= static_cast<unsigned char>(c);
  return high < 0x80 || is_valid_utf8(bytes);
}

}  // namespace vardik_lib::db::schema
