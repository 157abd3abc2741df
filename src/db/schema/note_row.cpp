/*
 * Copies the statement's current row into a NoteMetadata, one column at a time. A single status
 * runs through the reads, so the first column that fails ends them and its error is returned in
 * place of the half-filled note.
 */
#include "db/schema/note_row.h"

namespace vardik_lib::db::schema {
namespace {

Status take_flag(Result<int32_t> value, bool& into) {
  if (!value) return fail(value.error());
  // Any nonzero integer counts as set: 1, 2 and -1 give true, 0 gives false.
  into = *value != 0;
  return {};
}

}  // namespace

Result<NoteMetadata> note_metadata_from_row(const Statement& row) {
  NoteMetadata note;
  // Tags first: a NULL there fails the row before any other column is looked at.
  auto tags = row.text(5);
  if (!tags) return fail(tags.error());
  note.tags = parse_tags_text(*tags).value_or(std::vector<std::string>{});
  Status read = take_column(row.text(0), note.id);
  // Each read waits on the one before: if columns 1 and 7 are both bad, the error is column 1's.
  if (read) read = take_column(row.text(1), note.title);
  if (read) read = take_column(row.text(2), note.file_path);
  if (read) read = take_column(row.optional_text(3), note.platform);
  if (read) read = take_column(row.optional_text(4), note.category);
  if (read) read = take_column(row.optional_text(6), note.risk_level);
  if (read) read = take_flag(row.i32(7), note.verified);
  if (read) read = take_flag(row.i32(8), note.favorite);
  if (read) read = take_column(row.text(9), note.created);
  if (read) read = take_column(row.text(10), note.updated);
  if (!read) return fail(read.error());
  return note;
}

}  // namespace vardik_lib::db::schema
