/*
 * Opens the connection and makes sure the schema is there before a Database is handed out, so the
 * other operations can rely on the tables existing.
 */
#include "db/schema/database.h"

#include <array>

#include "db/schema/create_schema.h"

namespace vardik_lib::db::schema {
namespace {

// Order matters: notes comes before its indexes. Only notes is marked indexed; notes_fts must not
// be, since a virtual table has no root page and the schema check would then never succeed. IF NOT
// EXISTS goes by name, so editing a column here leaves existing databases unchanged.
constexpr std::array<SchemaObject, 5> kSchema = {{
    {"CREATE TABLE IF NOT EXISTS notes (\n"
     "                id TEXT PRIMARY KEY,\n"
     "                title TEXT NOT NULL,\n"
     "                file_path TEXT NOT NULL UNIQUE,\n"
     "                platform TEXT,\n"
     "                category TEXT,\n"
     "                tags TEXT,\n"
     "                risk_level TEXT,\n"
     "                verified INTEGER DEFAULT 0,\n"
     "                favorite INTEGER DEFAULT 0,\n"
     "                created TEXT NOT NULL,\n"
     "                updated TEXT NOT NULL\n"
     "            )",
     "table", "notes", true},
    {"CREATE INDEX IF NOT EXISTS idx_notes_title ON notes(title)",
     "index", "idx_notes_title"},
    {"CREATE INDEX IF NOT EXISTS idx_notes_favorite ON notes(favorite)",
     "index", "idx_notes_favorite"},
    {"CREATE TABLE IF NOT EXISTS tags (\n"
     "                name TEXT PRIMARY KEY,\n"
     "                color TEXT DEFAULT '#4FC3F7'\n"
     "            )",
     "table", "tags"},
    {"CREATE VIRTUAL TABLE IF NOT EXISTS notes_fts USING fts5(id, title, content)",
     "table", "notes_fts"},
}};

}  // namespace

Result<std::unique_ptr<Database>> Database::open(const std::filesystem::path& path) {
  auto conn = Connection::open(path);
  if (!conn) return fail(conn.error());
  // The constructor is private, out of reach of make_unique, and the mutex makes the object
  // immovable, hence the pointer.
  std::unique_ptr<Database> database(new Database(std::move(*conn)));
  {
    std::lock_guard lock(database->mutex_);
    if (auto made = create_schema(database->conn_, kSchema); !made) return fail(made.error());
  }
  return database;
}

}  // namespace vardik_lib::db::schema
