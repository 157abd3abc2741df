#pragma once
// The listings' JSON text written straight from the statement's columns: the same bytes
// and the same failures as reading each row into a NoteMetadata and serializing it.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "db/schema/sqlite.h"
#include "lib/result.h"

namespace vardik_lib::db::schema {

// Appends the current row's eleven note columns (id .. updated, in select-list order) as
// one object. `tag_views` is scratch space kept across rows.
Status append_note_row_json(const Statement& row, std::string& out, std::vector<std::string_view>& tag_views);

// Steps the statement to its end: a JSON array of the rows' objects.
Status append_note_rows_json(Statement& statement, std::string& out);

// [{"name":..,"count":..}, ...] in the map's order.
void append_tag_counts_json(const std::map<std::string, int32_t>& counts, std::string& out);

}  // namespace vardik_lib::db::schema
