#pragma once
// Reads the eleven selected note columns (id .. updated, in select-list order) of the
// current row. A bad row fails with its error; unreadable tags give an empty list.
#include "db/schema/note_metadata.h"
#include "db/schema/sqlite.h"
#include "lib/result.h"

namespace vardik_lib::db::schema {

Result<NoteMetadata> note_metadata_from_row(const Statement& row);

}  // namespace vardik_lib::db::schema
