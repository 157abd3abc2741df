/*
 * Trims UTF-8 text by measuring one white-space character at an edge, cutting that many bytes and
 * measuring again until the measure is 0; results are views into the caller's text, which must
 * outlive them.
 */
#include "commands/crypto/text_trim.h"

#include <array>

namespace vardik_lib::commands::crypto {
namespace {

// Each entry is a whole encoding with its lead byte, so a match cannot start inside another
// character.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the white-space character that ends (or starts) the text, 0 when none.
size_t space_at_end(std::string_view text) {
  if (text.empty()) return 0;
  if (ascii_space(text.back())) return 1;
  for (std::string_view space : kWideSpaces) {
    if (text.ends_with(space)) return space.size();
  }
  return 0;
}

size_t space_at_start(std::string_view text) {
  if (text.empty()) return 0;
  if (ascii_space(text.front())) return 1;
  for (std::string_view space : kWideSpaces) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

// The text "a", U+00A0, LF loses 1 byte, then 2, and leaves "a".
std::string_view trim_end(std::string_view text) {
  while (const size_t n = space_at_end(text)) text.remove_suffix(n);
  return text;
}

std::string_view trim(std::string_view text) {
  while (const size_t n = space_at_start(text)) text.remove_prefix(n);
  return trim_end(text);
}

}  // namespace vardik_lib::commands::crypto
