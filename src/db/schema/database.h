#pragma once
// The note index on app.db: one connection behind its own lock. Every operation holds
// the lock from its first statement to its last; none uses a transaction.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "db/schema/note_metadata.h"
#include "db/schema/sqlite.h"
#include "lib/result.h"

namespace vardik_lib::db::schema {

class Database {
 public:
  // Opens (or creates) the file and creates the missing tables and indexes; the folder
  // must exist.
  static Result<std::unique_ptr<Database>> open(const std::filesystem::path& path);

  // INSERT OR REPLACE of the row (dropping any other row with the same file_path), then
  // one more full-text row.
  Status insert_note(const NoteMetadata& meta);
  // Rewrites every field but created; the full-text rows keep the old title.
  Status update_note_metadata(const NoteMetadata& meta);
  // Title LIKE %query% or a full-text phrase-prefix match; newest updated first.
  Result<std::vector<NoteMetadata>> search_notes(std::string_view query);
  Result<std::vector<NoteMetadata>> get_all_notes();
  // A negative limit lists every note, 0 none.
  Result<std::vector<NoteMetadata>> get_recent_notes(int32_t limit);
  Result<std::vector<NoteMetadata>> get_favorite_notes();
  // The new flag; "Query returned no rows" for an unknown id.
  Result<bool> toggle_favorite(std::string_view id);
  Result<std::vector<TagInfo>> get_all_tags();

  // The listings above as the JSON text of their answers, appended to `out`, written from
  // the rows without records in between. On failure `out` holds a part; callers drop it.
  enum class Listing { all, recent, favorite };
  Status list_notes_json(Listing listing, int64_t limit, std::string& out);  // limit: recent only
  Status search_notes_json(std::string_view query, std::string& out);
  Status all_tags_json(std::string& out);
  Status delete_note(std::string_view id);
  Status update_note_content(std::string_view id, std::string_view title);

 private:
  explicit Database(Connection conn) : conn_(std::move(conn)) {}
  Result<Statement> prepare_listing(Listing listing, int64_t limit);
  Result<Statement> prepare_search(std::string_view query);
  Result<std::vector<NoteMetadata>> list_notes(Listing listing, int64_t limit = 0);
  Result<std::map<std::string, int32_t>> count_tags();

  std::mutex mutex_;
  Connection conn_;
};

}  // namespace vardik_lib::db::schema
