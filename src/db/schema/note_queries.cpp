// The operations of the note index. Statements are prepared per call; user text only
// ever reaches SQLite as a bound parameter.
#include <map>

#include "db/schema/database.h"
#include "db/schema/note_row.h"
#include "db/schema/note_row_json.h"
#include "lib/time_text.h"

namespace vardik_lib::db::schema {
namespace {

// The placeholders follow the argument order of bind_all in insert_note; a new column has to be
// added in both places.
constexpr std::string_view kInsertNote =
    "INSERT OR REPLACE INTO notes (id, title, file_path, platform, category, tags, risk_level, verified, favorite, "
    "created, updated)\n"
    "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
// The title is copied from the stored notes row, so that row must be written first; an id without
// a row adds nothing. The content column is always stored empty here, which leaves id and title as
// the searchable text.
constexpr std::string_view kInsertFullText =
    "INSERT OR REPLACE INTO notes_fts (id, title, content)\n"
    "             SELECT id, title, '' FROM notes WHERE id = ?1";
// The id comes last as ?10, and created is left out so that it keeps its first value. An id that
// matches no row changes nothing and is no error to SQLite.
constexpr std::string_view kUpdateMetadata =
    "UPDATE notes SET title = ?1, file_path = ?2, platform = ?3, category = ?4, tags = ?5, risk_level = ?6, "
    "verified = ?7, favorite = ?8, updated = ?9 WHERE id = ?10";
// IN rather than a join: a note with several full-text rows still appears once. The columns must
// keep the order of the listings below, because the same row readers serve both.
constexpr std::string_view kSearch =
    "SELECT n.id, n.title, n.file_path, n.platform, n.category, n.tags, n.risk_level, n.verified, n.favorite, "
    "n.created, n.updated\n"
    "             FROM notes n\n"
    "             WHERE n.title LIKE ?1 OR n.id IN (SELECT id FROM notes_fts WHERE notes_fts MATCH ?2)\n"
    "             ORDER BY n.updated DESC";
// A macro, because adjacent string literals are joined at compile time; this keeps one column list
// for the three listings.
#define VARDIK_NOTE_COLUMNS \
  "SELECT id, title, file_path, platform, category, tags, risk_level, verified, favorite, created, updated FROM notes"
constexpr std::string_view kAllNotes = VARDIK_NOTE_COLUMNS " ORDER BY created ASC";
constexpr std::string_view kRecentNotes = VARDIK_NOTE_COLUMNS " ORDER BY updated DESC LIMIT ?1";
constexpr std::string_view kFavoriteNotes = VARDIK_NOTE_COLUMNS " WHERE favorite = 1 ORDER BY updated DESC";
#undef VARDIK_NOTE_COLUMNS
// Every note's list counts: DISTINCT over whole lists would count notes with equal lists once.
constexpr std::string_view kTagLists = "SELECT tags FROM notes WHERE tags IS NOT NULL AND tags != '[]'";

// SQLite has no boolean type; the favorites listing compares with exactly 1.
int64_t flag(bool value) { return value ? 1 : 0; }

// The whole query as one phrase whose last word may be a prefix: any quote in it is
// doubled, so no FTS5 operator or syntax error can come from the user's text. FTS5 reads
// the expression as a C string, so a NUL (a word break for its tokenizer anyway) would
// cut the phrase open; it becomes a space.
std::string full_text_phrase(std::string_view query) {
  // For example, say "hi" becomes "say ""hi"""*, where the outer quotes hold the phrase and the
  // star makes its last word a prefix.
  std::string phrase = "\"";
  for (const char c : query) {
    phrase += c == '\0' ? ' ' : c;
    if (c == '"') phrase += '"';
  }
  return phrase + "\"*";
}

// Steps an already bound statement to its end. A failing step or an unreadable row drops the notes
// gathered so far, so a caller gets the full list or an error. The caller must hold the lock.
Result<std::vector<NoteMetadata>> collect_notes(Statement& statement) {
  std::vector<NoteMetadata> notes;
  for (;;) {
    auto row = statement.step();
    if (!row) return fail(row.error());
    if (!*row) return notes;
    auto note = note_metadata_from_row(statement);
    if (!note) return fail(note.error());
    notes.push_back(std::move(*note));
  }
}

// Takes no lock itself; insert_note and update_note_content call it with the mutex held, after
// their own write to notes.
Status insert_full_text_row(Connection& conn, std::string_view id) {
  auto statement = conn.prepare(kInsertFullText);
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, id); !bound) return bound;
  return statement->run();
}

}  // namespace

// The notes row goes in first because the full-text step reads the title back from it.
Status Database::insert_note(const NoteMetadata& meta) {
  std::lock_guard lock(mutex_);
  auto statement = conn_.prepare(kInsertNote);
  if (!statement) return fail(statement.error());
  const Status bound =
      statement->bind_all(meta.id, meta.title, meta.file_path, meta.platform, meta.category, tags_text(meta.tags),
                          meta.risk_level, flag(meta.verified), flag(meta.favorite), meta.created, meta.updated);
  if (!bound) return bound;
  if (auto done = statement->run(); !done) return done;
  return insert_full_text_row(conn_, meta.id);
}

Status Database::update_note_metadata(const NoteMetadata& meta) {
  std::lock_guard lock(mutex_);
  auto statement = conn_.prepare(kUpdateMetadata);
  if (!statement) return fail(statement.error());
  // The arguments are not in insert_note's order: created is missing and the id moves to the end,
  // as kUpdateMetadata numbers them.
  const Status bound =
      statement->bind_all(meta.title, meta.file_path, meta.platform, meta.category, tags_text(meta.tags),
                          meta.risk_level, flag(meta.verified), flag(meta.favorite), meta.updated, meta.id);
  if (!bound) return bound;
  return statement->run();
}

// This, prepare_search and count_tags expect the caller to hold mutex_. A std::mutex cannot be
// locked twice by one thread, so they must not lock it, and a method that does must not call
// another that does.
Result<Statement> Database::prepare_listing(Listing listing, int64_t limit) {
  // Indexed by the enum value, so the order must match Listing: all, recent, favorite.
  static constexpr std::string_view kListings[] = {kAllNotes, kRecentNotes, kFavoriteNotes};
  auto statement = conn_.prepare(kListings[static_cast<int>(listing)]);
  if (!statement) return fail(statement.error());
  // Only the recent listing has a ?1; binding a parameter that a statement lacks is an error in
  // SQLite.
  if (listing == Listing::recent) {
    if (auto bound = statement->bind(1, limit); !bound) return fail(bound.error());
  }
  return statement;
}

// Feeds the two halves of kSearch from one query: go becomes %go%, which finds Mango by its title,
// and the phrase "go"*, which finds words starting with go.
Result<Statement> Database::prepare_search(std::string_view query) {
  auto statement = conn_.prepare(kSearch);
  if (!statement) return fail(statement.error());
  const std::string pattern = "%" + std::string(query) + "%";
  if (auto bound = statement->bind_all(pattern, full_text_phrase(query)); !bound) return fail(bound.error());
  return statement;
}

// The lock covers the stepping as well as the preparing, so no other operation on this object can
// change rows halfway through a listing.
Result<std::vector<NoteMetadata>> Database::list_notes(Listing listing, int64_t limit) {
  std::lock_guard lock(mutex_);
  auto statement = prepare_listing(listing, limit);
  if (!statement) return fail(statement.error());
  return collect_notes(*statement);
}

// Runs the same statement as list_notes, so both forms give the same notes in the same order; only
// the way rows are written out differs.
Status Database::list_notes_json(Listing listing, int64_t limit, std::string& out) {
  std::lock_guard lock(mutex_);
  auto statement = prepare_listing(listing, limit);
  if (!statement) return fail(statement.error());
  return append_note_rows_json(*statement, out);
}

Result<std::vector<NoteMetadata>> Database::search_notes(std::string_view query) {
  std::lock_guard lock(mutex_);
  auto statement = prepare_search(query);
  if (!statement) return fail(statement.error());
  return collect_notes(*statement);
}

Status Database::search_notes_json(std::string_view query, std::string& out) {
  std::lock_guard lock(mutex_);
  auto statement = prepare_search(query);
  if (!statement) return fail(statement.error());
  return append_note_rows_json(*statement, out);
}

// The limit stays at its default of 0, which is harmless because only the recent listing binds it.
Result<std::vector<NoteMetadata>> Database::get_all_notes() { return list_notes(Listing::all); }

Result<std::vector<NoteMetadata>> Database::get_recent_notes(int32_t limit) {
  return list_notes(Listing::recent, limit);
}

Result<std::vector<NoteMetadata>> Database::get_favorite_notes() { return list_notes(Listing::favorite); }

// Reading and writing under one lock keeps two toggles through this object from both starting at
// the same old value and cancelling one of them out.
Result<bool> Database::toggle_favorite(std::string_view id) {
  std::lock_guard lock(mutex_);
  auto read = conn_.prepare("SELECT favorite FROM notes WHERE id = ?1");
  if (!read) return fail(read.error());
  if (auto bound = read->bind(1, id); !bound) return fail(bound.error());
  auto row = read->step();
  if (!row) return fail(row.error());
  if (!*row) return fail("Query returned no rows");
  auto stored = read->i32(0);
  if (!stored) return fail(stored.error());
  // Anything but 0 counts as a favorite: 0 turns to true, while 1 or 5 turns to false.
  const bool now_favorite = *stored == 0;

  auto write = conn_.prepare("UPDATE notes SET favorite = ?1 WHERE id = ?2");
  if (!write) return fail(write.error());
  if (auto bound = write->bind_all(flag(now_favorite), id); !bound) return fail(bound.error());
  if (auto done = write->run(); !done) return fail(done.error());
  return now_favorite;
}

// Adds up tag uses over all stored lists: ["a","b"] and ["a"] give a 2 and b 1. The map orders
// names by their bytes, and both callers pass that order on.
Result<std::map<std::string, int32_t>> Database::count_tags() {
  auto statement = conn_.prepare(kTagLists);
  if (!statement) return fail(statement.error());
  std::map<std::string, int32_t> counts;
  for (;;) {
    auto row = statement->step();
    // A failed scan is an error, not a shorter list.
    if (!row) return fail(row.error());
    if (!*row) break;
    auto text = statement->text(0);
    if (!text) continue;  // not text: skipped like any unreadable list
    const auto tags = parse_tags_text(*text);
    // A list that cannot be parsed is left out, so one bad row does not cost the user the whole
    // tag overview.
    if (!tags) continue;
    // A name seen for the first time starts at 0 in the map before the increment.
    for (const auto& tag : *tags) ++counts[tag];
  }
  return counts;
}

Result<std::vector<TagInfo>> Database::get_all_tags() {
  std::lock_guard lock(mutex_);
  auto counts = count_tags();
  if (!counts) return fail(counts.error());
  std::vector<TagInfo> result;
  result.reserve(counts->size());
  // Map keys are const, so the name is copied, not moved.
  for (auto& [name, count] : *counts) result.push_back(TagInfo{name, count});
  return result;
}

Status Database::all_tags_json(std::string& out) {
  std::lock_guard lock(mutex_);
  auto counts = count_tags();
  if (!counts) return fail(counts.error());
  // Reached only when counting succeeded, so a failed count leaves `out` as it was.
  append_tag_counts_json(*counts, out);
  return {};
}

// Deletes by id in both tables, which removes every full-text row of the note, including extra
// ones from later title changes. An unknown id deletes nothing and still succeeds.
Status Database::delete_note(std::string_view id) {
  std::lock_guard lock(mutex_);
  for (const std::string_view sql : {"DELETE FROM notes WHERE id = ?1", "DELETE FROM notes_fts WHERE id = ?1"}) {
    auto statement = conn_.prepare(sql);
    if (!statement) return fail(statement.error());
    if (auto bound = statement->bind(1, id); !bound) return bound;
    if (auto done = statement->run(); !done) return done;
  }
  return {};
}

// Stores the new title and the current time as updated; the note body itself is not passed in.
Status Database::update_note_content(std::string_view id, std::string_view title) {
  std::lock_guard lock(mutex_);
  auto statement = conn_.prepare("UPDATE notes SET title = ?1, updated = ?2 WHERE id = ?3");
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind_all(title, rfc3339_utc_now(), id); !bound) return bound;
  if (auto done = statement->run(); !done) return done;
  // Must follow the update, since it copies the title from the notes row; this is what makes the
  // new title searchable by full text.
  return insert_full_text_row(conn_, id);
}

}  // namespace vardik_lib::db::schema
