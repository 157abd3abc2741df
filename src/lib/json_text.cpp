/*
 * Writes JSON values as compact text onto the end of a string. The value writer walks objects and
 * arrays by recursion and sends keys and strings through a fast string writer that copies
 * unescaped stretches whole. Two cases go to the nlohmann serializer instead: strings with invalid
 * UTF-8, and value types the walk does not write itself, such as floats.
 */
#include "lib/json_text.h"

#include <array>
#include <charconv>

#include "lib/path_text.h"

namespace vardik_lib {
namespace {

using OrderedJson = nlohmann::ordered_json;

// The arguments ask for no line breaks or indentation, for non-ASCII characters as they are, and
// for a replacement character where UTF-8 is invalid; the default handler would throw there.
std::string nlohmann_text(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// The escape of an ASCII byte, or nullptr for one written as it is.
const char* escape_of(unsigned char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return nullptr;
  }
}

// What a byte needs in a string: nothing, an escape, or (at or above 0x80) a look at its
// UTF-8 sequence.
enum class ByteKind : unsigned char { plain, escaped, high };

// Worked out at compile time, so the string loop needs one table lookup for each byte it inspects.
constexpr std::array<ByteKind, 256> kByteKinds = [] {
  std::array<ByteKind, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    if (c < 0x20 || c == '"' || c == '\\') kinds[c] = ByteKind::escaped;
    else if (c >= 0x80) kinds[c] = ByteKind::high;
  }
  return kinds;
}();

void append_escape(std::string& out, unsigned char c) {
  if (const char* escape = escape_of(c)) {
    out += escape;
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  const char code[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
  out.append(code, sizeof code);
}

template <typename Number>
void append_integer(std::string& out, Number number) {
  // The longest 64-bit values, signed or unsigned, take 20 characters, so the conversion cannot
  // run out of room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

}  // namespace

// Appends the quoted string and returns true, or returns false on invalid UTF-8 with out as it was
// before the call. For a"b the loop copies a, writes the escaped quote and sets run to 2; the b is
// copied after the loop.
bool append_valid_json_string(std::string& out, std::string_view text) {
  const size_t mark = out.size();
  out += '"';
  size_t run = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const ByteKind kind = kByteKinds[c];
    if (kind == ByteKind::plain) continue;
    if (kind == ByteKind::high) {
      const size_t length = valid_utf8_length(text, i);
      if (length == 0) {
        // Takes back the opening quote and everything copied so far, so that the caller can append
        // another form at the same place.
        out.resize(mark);
        return false;
      }
      // Steps to the last byte of the sequence, and the loop's ++i goes on from there. The bytes
      // stay in the current run and are copied with it.
      i += length - 1;
      continue;
    }
    out.append(text.data() + run, i - run);
    run = i + 1;
    append_escape(out, c);
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
  return true;
}

void append_json_string(std::string& out, std::string_view text) {
  // Invalid UTF-8 is replaced by the serializer's own rules.
  if (!append_valid_json_string(out, text)) out += nlohmann_text(OrderedJson(std::string(text)));
}

void append_json_text(std::string& out, const OrderedJson& value) {
  switch (value.type()) {
    case OrderedJson::value_t::object: {
      out += '{';
      bool first = true;
      // An iterator is used because it gives the key; a range-based loop over the object would
      // yield the values alone.
      for (auto member = value.begin(); member != value.end(); ++member) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, member.key());
        out += ':';
        append_json_text(out, member.value());
      }
      out += '}';
      return;
    }
    case OrderedJson::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        append_json_text(out, element);
      }
      out += ']';
      return;
    }
    case OrderedJson::value_t::string: append_json_string(out, value.get_ref<const std::string&>()); return;
    case OrderedJson::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case OrderedJson::value_t::null: out += "null"; return;
    case OrderedJson::value_t::number_integer: append_integer(out, value.get<int64_t>()); return;
    // Kept apart from the signed case because values above 9223372036854775807 do not fit int64_t.
    case OrderedJson::value_t::number_unsigned: append_integer(out, value.get<uint64_t>()); return;
    default: out += nlohmann_text(value); return;  // floats, binary: the serializer's own forms
  }
}

}  // namespace vardik_lib
