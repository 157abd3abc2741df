#pragma once
// The compact JSON text of a value, appended to a buffer: the same bytes as
// `dump(-1, ' ', false, error_handler_t::replace)`, written in one pass without the
// serializer's per-byte decoding, for large answers (the note listings, the file tree).
#include <string>

#include <nlohmann/json.hpp>

namespace vardik_lib {

void append_json_text(std::string& out, const nlohmann::ordered_json& value);

}  // namespace vardik_lib
