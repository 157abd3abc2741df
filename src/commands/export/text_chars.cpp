/*
 * Decodes and encodes UTF-8 by hand, one code point at a time, and builds the white-space trim on
 * that decoder. The trim relies on the decoder moving its offset forward on each call, so its loop
 * ends even on broken input. Lower-casing goes byte by byte for plain ASCII and through ICU for
 * the rest.
 */
#include "commands/export/text_chars.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vardik_lib::commands::export_ {

// The offset must be below text.size() on entry, because the lead byte is read before any length
// check.
char32_t next_code_point(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 1;
  char32_t cp = lead;
  if (lead >= 0xF0 && lead <= 0xF4) { length = 4; cp = lead & 0x07; }
  else if (lead >= 0xE0) { length = 3; cp = lead & 0x0F; }
  else if (lead >= 0xC2 && lead < 0xE0) { length = 2; cp = lead & 0x1F; }
  else if (lead >= 0x80) { ++at; return 0xFFFD; }
  // A sequence cut off by the end of the text gives up its lead byte alone, so the offset never
  // passes the end.
  if (at + length > text.size()) { ++at; return 0xFFFD; }
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) { ++at; return 0xFFFD; }
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
    // 0x20AC.
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_unicode_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  // A first equal to text.size() means nothing but white space so far; no character can start
  // there.
  size_t first = text.size(), last = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    if (!is_unicode_white_space(next_code_point(text, at))) {
      if (first == text.size()) first = start;
      // Moves past each character kept, so inner spaces stay: " a b " ends with first 1 and last
      // 4, which gives "a b".
      last = at;
    }
  }
  if (first == text.size()) return {};
  return text.substr(first, last - first);
}

std::string lower_text(std::string_view text) {
  bool ascii = true;
  for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string out(text);
    for (char& c : out) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
  }
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace vardik_lib::commands::export_
