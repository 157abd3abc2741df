#pragma once
// The compact JSON text of a value, appended to a buffer: the same bytes as
// `dump(-1, ' ', false, error_handler_t::replace)`, written in one pass without the
// serializer's per-byte decoding, for large answers (the note listings, the file tree).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vardik_lib {

// A string's JSON text when it is well-formed UTF-8 (true); else false and `out` as it was.
// One pass checks and escapes.
bool append_valid_json_string(std::string& out, std::string_view text);
// A string as the serializer writes it, invalid sequences replaced.
void append_json_string(std::string& out, std::string_view text);

void append_json_text(std::string& out, const nlohmann::ordered_json& value);

}  // namespace vardik_lib
