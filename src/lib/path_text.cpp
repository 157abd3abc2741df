#include "lib/path_text.h"

#include <cstdint>

namespace vardik_lib {
namespace {

// Length of the valid UTF-8 sequence at `pos`, or 0 when it is invalid. For an
// invalid sequence, `bad_len` receives how many bytes form the maximal invalid
// prefix, so that one U+FFFD replaces it (the usual "substitution of maximal subparts").
size_t valid_sequence(std::string_view s, size_t pos, size_t& bad_len) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = byte(pos);
  bad_len = 1;
  if (lead < 0x80) return 1;
  size_t need = 0;
  uint8_t lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (pos + k >= s.size()) return 0;
    const uint8_t c = byte(pos + k);
    const uint8_t min = (k == 1) ? lo : 0x80;
    const uint8_t max = (k == 1) ? hi : 0xBF;
    if (c < min || c > max) return 0;
    bad_len = k + 1;
  }
  return need + 1;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t bad = 0;
    const size_t len = valid_sequence(bytes, pos, bad);
    if (len > 0) {
      out.append(bytes.substr(pos, len));
      pos += len;
    } else {
      out.append("\xEF\xBF\xBD");
      pos += bad;
    }
  }
  return out;
}

size_t valid_utf8_length(std::string_view bytes, size_t pos) {
  size_t bad = 0;
  return valid_sequence(bytes, pos, bad);
}

bool is_valid_utf8(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t bad = 0;
    const size_t len = valid_sequence(bytes, pos, bad);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

}  // namespace vardik_lib
