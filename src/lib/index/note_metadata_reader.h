#pragma once
// Reads a NoteMetadata argument: an object keyed by field name or an array of the eleven
// values in field order. The error is the reader's reason ("missing field `id`", ...),
// which the dispatcher wraps into the argument error.
#include <nlohmann/json.hpp>

#include "db/schema/note_metadata.h"
#include "lib/result.h"

namespace vardik_lib::index_commands {

Result<db::schema::NoteMetadata> read_note_metadata(const nlohmann::json& value);

}  // namespace vardik_lib::index_commands
