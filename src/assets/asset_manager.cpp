/*
 * Keeps the records of image assets and of the notes that refer to them in two SQLite tables.
 * Opening creates the schema first, so the later calls can prepare their statements against
 * existing tables. Every query and update then takes the same steps under the manager's mutex:
 * prepare, bind, step or run, with the first failure handed back. Rows become records through one
 * shared reader, which relies on the column order of the SELECT texts. Clean-up builds on the
 * references: an active asset that has none is an orphan, and purging marks it deleted but keeps
 * its row.
 */
#include "assets/asset_manager.h"

#include <array>

#include "db/schema/create_schema.h"
#include "lib/time_text.h"

namespace vardik_lib::assets {
namespace {

using db::schema::Statement;
using db::schema::take_column;

// Each table stands ahead of its indexes, because SQLite refuses an index on a table that does not
// exist.
constexpr std::array<db::schema::SchemaObject, 5> kSchema = {{
    {"CREATE TABLE IF NOT EXISTS assets (\n"
     "                id TEXT PRIMARY KEY,\n"
     "                hash TEXT NOT NULL,\n"
     "                ext TEXT NOT NULL,\n"
     "                storage_path TEXT NOT NULL,\n"
     "                original_name TEXT,\n"
     "                mime_type TEXT,\n"
     "                size_bytes INTEGER NOT NULL,\n"
     "                created_at TEXT NOT NULL,\n"
     "                updated_at TEXT NOT NULL,\n"
     "                status TEXT NOT NULL DEFAULT 'active'\n"
     "            )",
     "table", "assets", true},
    {"CREATE INDEX IF NOT EXISTS idx_assets_hash ON assets(hash)",
     "index", "idx_assets_hash"},
    {"CREATE TABLE IF NOT EXISTS asset_references (\n"
     "                id TEXT PRIMARY KEY,\n"
     "                asset_id TEXT NOT NULL,\n"
     "                note_id TEXT NOT NULL,\n"
     "                created_at TEXT NOT NULL,\n"
     "                FOREIGN KEY(asset_id) REFERENCES assets(id)\n"
     "            )",
     "table", "asset_references", true},
    {"CREATE INDEX IF NOT EXISTS idx_asset_ref_asset ON asset_references(asset_id)",
     "index", "idx_asset_ref_asset"},
    {"CREATE INDEX IF NOT EXISTS idx_asset_ref_note ON asset_references(note_id)",
     "index", "idx_asset_ref_note"},
}};

// A macro, because only string literals can be joined with the differing FROM clauses at compile
// time. The column order is a contract with asset_from_row, which reads by position; kOrphans
// spells out the same list with a table alias and has to change along with it.
#define VARDIK_ASSET_SELECT                                                     \
  "SELECT id, hash, ext, storage_path, original_name, mime_type,\n"            \
  "                    size_bytes, created_at, updated_at, status\n"           \
  "             "
// There is no status filter here, so an asset marked deleted is still found by its id, unlike by
// hash or storage path.
constexpr std::string_view kById = VARDIK_ASSET_SELECT "FROM assets WHERE id = ?1";
constexpr std::string_view kByHash = VARDIK_ASSET_SELECT "FROM assets WHERE hash = ?1 AND status = 'active'";
constexpr std::string_view kByStoragePath =
    VARDIK_ASSET_SELECT "FROM assets WHERE storage_path = ?1 AND status = 'active'";
#undef VARDIK_ASSET_SELECT
// The LEFT JOIN gives an asset without references one row with a NULL ar.id, which the WHERE
// keeps. An asset with two references gives two rows, both with an ar.id, and both are dropped.
constexpr std::string_view kOrphans =
    "SELECT a.id, a.hash, a.ext, a.storage_path, a.original_name, a.mime_type,\n"
    "                    a.size_bytes, a.created_at, a.updated_at, a.status\n"
    "             FROM assets a\n"
    "             LEFT JOIN asset_references ar ON a.id = ar.asset_id\n"
    "             WHERE ar.id IS NULL AND a.status = 'active'";
constexpr std::string_view kMarkDeleted = "UPDATE assets SET status = 'deleted', updated_at = ?1 WHERE id = ?2";
constexpr std::string_view kCreateReference =
    "INSERT OR IGNORE INTO asset_references (id, asset_id, note_id, created_at)\n"
    "             VALUES (?1, ?2, ?3, ?4)";
constexpr std::string_view kRemoveNoteReferences = "DELETE FROM asset_references WHERE note_id = ?1";


// Columns 0..9 of the select list, in the record's field order.
Result<Asset> asset_from_row(const Statement& row) {
  Asset asset;
  // Each read runs only while the ones before it succeeded, so the error returned is that of the
  // first bad column and no half-filled record gets out.
  Status read = take_column(row.text(0), asset.id);
  if (read) read = take_column(row.text(1), asset.hash);
  if (read) read = take_column(row.text(2), asset.ext);
  if (read) read = take_column(row.text(3), asset.storage_path);
  if (read) read = take_column(row.optional_text(4), asset.original_name);
  if (read) read = take_column(row.optional_text(5), asset.mime_type);
  if (read) read = take_column(row.i64(6), asset.size_bytes);
  if (read) read = take_column(row.text(7), asset.created_at);
  if (read) read = take_column(row.text(8), asset.updated_at);
  if (read) read = take_column(row.text(9), asset.status);
  if (!read) return fail(read.error());
  return asset;
}

}  // namespace

Result<std::unique_ptr<AssetManager>> AssetManager::open(const std::filesystem::path& path) {
  auto conn = db::schema::Connection::open(path);
  if (!conn) return fail(conn.error());
  // The constructor is private, which rules out std::make_unique.
  std::unique_ptr<AssetManager> manager(new AssetManager(std::move(*conn)));
  {
    std::lock_guard lock(manager->mutex_);
    // If this fails, the lock is released before the manager, and the mutex inside it, is
    // destroyed.
    if (auto made = db::schema::create_schema(manager->conn_, kSchema); !made) {
      return fail(made.error());
    }
  }
  return manager;
}

// Shared by the three lookups, each of which has a single parameter. Only the first row is read:
// the hash index is not unique, so if several active rows share a hash, which one is answered is
// up to SQLite.
Result<std::optional<Asset>> AssetManager::find_one(std::string_view sql, std::string_view value) {
  std::lock_guard lock(mutex_);
  auto statement = conn_.prepare(sql);
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, value); !bound) return fail(bound.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  // Finding no row is a success with an empty optional, which callers must keep apart from a
  // failed query.
  if (!*row) return std::optional<Asset>();
  auto asset = asset_from_row(*statement);
  if (!asset) return fail(asset.error());
  return std::optional<Asset>(std::move(*asset));
}

Result<std::optional<Asset>> AssetManager::get_asset_by_id(std::string_view id) { return find_one(kById, id); }

Result<std::optional<Asset>> AssetManager::get_asset_by_hash(std::string_view hash) {
  return find_one(kByHash, hash);
}

Result<std::optional<Asset>> AssetManager::get_asset_by_storage_path(std::string_view storage_path) {
  return find_one(kByStoragePath, storage_path);
}

Status AssetManager::mark_asset_deleted(std::string_view id) {
  std::lock_guard lock(mutex_);
  auto statement = conn_.prepare(kMarkDeleted);
  if (!statement) return fail(statement.error());
  // The values follow the parameter numbers, not the method's signature: ?1 is the time and ?2 the
  // id.
  if (auto bound = statement->bind_all(rfc3339_utc_now(), id); !bound) return bound;
  return statement->run();
}

// The lock is held until the last row is read. An error midway discards the rows gathered so far,
// so a caller never takes a partial list for the whole.
Result<std::vector<Asset>> AssetManager::get_orphaned_assets() {
  std::lock_guard lock(mutex_);
  auto statement = conn_.prepare(kOrphans);
  if (!statement) return fail(statement.error());
  std::vector<Asset> assets;
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return assets;
    auto asset = asset_from_row(*statement);
    if (!asset) return fail(asset.error());
    assets.push_back(std::move(*asset));
  }
}

// Takes no lock of its own: both methods it calls lock mutex_, and a std::mutex must not be locked
// twice by one thread.
Result<std::vector<std::string>> AssetManager::purge_orphaned_assets() {
  auto orphans = get_orphaned_assets();
  if (!orphans) return fail(orphans.error());
  std::vector<std::string> paths;
  paths.reserve(orphans->size());
  for (const Asset& asset : *orphans) {
    if (auto marked = mark_asset_deleted(asset.id); !marked) return fail(marked.error());
    paths.push_back(asset.storage_path);
  }
  return paths;
}

Status AssetManager::create_asset_reference(std::string_view id, std::string_view asset_id,
                                            std::string_view note_id) {
  std::lock_guard lock(mutex_);
  auto statement = conn_.prepare(kCreateReference);
  if (!statement) return fail(statement.error());
  // The creation time is stamped here and is not the caller's to give. OR IGNORE skips a duplicate
  // id but does not cover foreign key violations.
  if (auto bound = statement->bind_all(id, asset_id, note_id, rfc3339_utc_now()); !bound) return bound;
  return statement->run();
}

// Assets that only this note referred to have no reference left afterwards, so the next
// get_orphaned_assets lists them if they are active. The assets rows themselves are not touched.
Status AssetManager::remove_note_references(std::string_view note_id) {
  std::lock_guard lock(mutex_);
  auto statement = conn_.prepare(kRemoveNoteReferences);
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, note_id); !bound) return bound;
  return statement->run();
}

}  // namespace vardik_lib::assets
