/*
 * Converts between bytes and Base64 text through one alphabet and a reverse table built from it at
 * compile time. Encoding packs three bytes into four symbols and treats a remainder of one or two
 * bytes apart. Decoding checks symbols, length and padding before it unpacks anything, then
 * refuses leftover bits that are not zero.
 */
#include "lib/base64.h"

#include <array>

namespace vardik_lib::base64 {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a byte to its 6-bit value, or to -1 outside the alphabet; '=' is -1 too, so padding in
// mid-text fails as a symbol.
constexpr std::array<int8_t, 256> make_table() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr auto kTable = make_table();

std::string symbol_error(uint8_t symbol, size_t offset) {
  return "Invalid symbol " + std::to_string(symbol) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

std::string encode(std::string_view bytes, bool padded) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Going through uint8_t keeps bytes above 0x7F from sign-extending over their neighbours' bits.
  const auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const size_t rest = bytes.size() - i;
  // Eight bits fill two symbols, the last four bits being zero: "A" (0x41) gives "QQ==".
  if (rest == 1) {
    const uint32_t n = at(i) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    if (padded) out += "==";
  } else if (rest == 2) {
    const uint32_t n = (at(i) << 16) | (at(i + 1) << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    if (padded) out += '=';
  }
  return out;
}

Result<std::string> decode(std::string_view text, Padding padding) {
  size_t data_len = text.size();
  while (data_len > 0 && text[data_len - 1] == '=') --data_len;
  const size_t pad_len = text.size() - data_len;

  // A symbol error is reported at the first offending byte, padding included.
  for (size_t i = 0; i < data_len; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (kTable[c] < 0) return fail(symbol_error(c, i));
  }
  const size_t tail = data_len % 4;
  // A lone last symbol carries 6 bits, too few for a byte, so no padding can complete it.
  if (tail == 1) {
    return fail(pad_len > 0 ? symbol_error('=', data_len) : "Invalid input length.");
  }
  if (padding == Padding::Required) {
    // Two trailing symbols need "==", three need "=", and a full group needs none.
    const size_t want = tail == 0 ? 0 : 4 - tail;
    if (pad_len != want) return fail("Invalid padding");
  } else if (pad_len > 0) {
    return fail(symbol_error('=', data_len));
  }

  std::string out;
  out.reserve(data_len / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < data_len; ++i) {
    // Old bits may fall off the top of acc; at most the low 12 are still needed.
    acc = (acc << 6) | static_cast<uint32_t>(kTable[static_cast<uint8_t>(text[i])]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // Canonical form: the bits left over after the last whole byte must be zero.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
    // In "QR==" the R is 17, which leaves 0001 over, so symbol 82 at offset 1 is reported.
    const size_t last = data_len - 1;
    return fail(symbol_error(static_cast<uint8_t>(text[last]), last));
  }
  return out;
}

}  // namespace vardik_lib::base64
