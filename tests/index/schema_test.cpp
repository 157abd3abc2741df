/*
 * Checks how the note index and the asset registry create, reopen and repair their tables in one
 * shared app.db, then exercises the registry's lookups, references and purge. Schema tests read
 * the file through the sqlite3 shell, in a separate process, and compare its text with the
 * expected schema. Opening has to work on a fresh file, a complete one and one with a missing
 * object, and has to fail with SQLite's own message on anything it cannot use. The asset tests
 * open the registry on the fixture's database and plant asset rows with raw SQL.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/asset_manager.h"
#include "support/process.h"
#include "index/index_fixture.h"

namespace vardik_lib::test {
namespace {

using assets::AssetManager;

// What the stock sqlite3 shell shows for a workspace's app.db.
constexpr const char* kSchemaText = R"(CREATE TABLE notes (
                id TEXT PRIMARY KEY,
                title TEXT NOT NULL,
                file_path TEXT NOT NULL UNIQUE,
                platform TEXT,
                category TEXT,
                tags TEXT,
                risk_level TEXT,
                verified INTEGER DEFAULT 0,
                favorite INTEGER DEFAULT 0,
                created TEXT NOT NULL,
                updated TEXT NOT NULL
            );
CREATE INDEX idx_notes_title ON notes(title);
CREATE INDEX idx_notes_favorite ON notes(favorite);
CREATE TABLE tags (
                name TEXT PRIMARY KEY,
                color TEXT DEFAULT '#4FC3F7'
            );
CREATE VIRTUAL TABLE notes_fts USING fts5(id, title, content)
/* notes_fts(id,title,content) */;
CREATE TABLE IF NOT EXISTS 'notes_fts_data'(id INTEGER PRIMARY KEY, block BLOB);
CREATE TABLE IF NOT EXISTS 'notes_fts_idx'(segid, term, pgno, PRIMARY KEY(segid, term)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS 'notes_fts_content'(id INTEGER PRIMARY KEY, c0, c1, c2);
CREATE TABLE IF NOT EXISTS 'notes_fts_docsize'(id INTEGER PRIMARY KEY, sz BLOB);
CREATE TABLE IF NOT EXISTS 'notes_fts_config'(k PRIMARY KEY, v) WITHOUT ROWID;
CREATE TABLE assets (
                id TEXT PRIMARY KEY,
                hash TEXT NOT NULL,
                ext TEXT NOT NULL,
                storage_path TEXT NOT NULL,
                original_name TEXT,
                mime_type TEXT,
                size_bytes INTEGER NOT NULL,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL,
                status TEXT NOT NULL DEFAULT 'active'
            );
CREATE INDEX idx_assets_hash ON assets(hash);
CREATE TABLE asset_references (
                id TEXT PRIMARY KEY,
                asset_id TEXT NOT NULL,
                note_id TEXT NOT NULL,
                created_at TEXT NOT NULL,
                FOREIGN KEY(asset_id) REFERENCES assets(id)
            );
CREATE INDEX idx_asset_ref_asset ON asset_references(asset_id);
CREATE INDEX idx_asset_ref_note ON asset_references(note_id);
)";

// Gives the shell two dot commands, one to open the file and one to print its schema, and returns
// what it printed. The tests that use it need the shell at this exact path.
std::string shell_schema(const std::filesystem::path& db) {
  return run_process("/usr/bin/sqlite3", ".open " + db.string() + "\n.schema\n").out;
}

// The expected text covers the tables of both openers, so the registry is opened on the same file
// before comparing. SQLite keeps the body of a CREATE statement as written, so even a change of
// indentation in the schema statements breaks this test.
TEST_F(IndexTest, SchemaAsTheShellShowsIt) {
  auto assets = AssetManager::open(db_path());
  ASSERT_TRUE(assets) << assets.error();
  EXPECT_EQ(shell_schema(db_path()), kSchemaText);
}

TEST_F(IndexTest, ReopeningKeepsRowsAndSchema) {
  ASSERT_TRUE(db->insert_note(make_note("k-1", "Kept", "k.md", "c", "u", {"a"})));
  ASSERT_TRUE(AssetManager::open(db_path()));
  // Two rounds show that opening can be repeated: the row stays, and no object is added or
  // rewritten. The fixture's own db remains in place while the others open the same file.
  for (int i = 0; i < 2; ++i) {
    auto again = Database::open(db_path());
    ASSERT_TRUE(again) << again.error();
    ASSERT_TRUE(AssetManager::open(db_path()));
    EXPECT_EQ(ids_of(*(*again)->get_all_notes()), std::vector<std::string>{"k-1"});
  }
  EXPECT_EQ(shell_schema(db_path()), kSchemaText);
}

TEST(IndexOpen, FailuresAnswerSQLitesText) {
  TempDir dir;
  // The file has content but not SQLite's header, so it is refused as no database rather than
  // taken for an empty one.
  write_file(dir.path() / "junk.db", std::string(4096, 'x'));
  // A missing parent folder is not created. The last path holds a zero byte inside its name; cut
  // at that byte it would name a file "a" and open successfully, so it has to be refused as a
  // whole.
  const struct {
    std::filesystem::path path;
    const char* error;
  } cases[] = {
      {dir.path() / "missing" / "app.db", "unable to open database file"},
      {dir.path(), "unable to open database file"},  // a folder where the file should be
      {dir.path() / "junk.db", "file is not a database"},
      {dir.path() / std::string("a\0b", 3), "unable to open database file"},  // never a shorter name
  };
  for (const auto& [path, error] : cases) {
    auto database = Database::open(path);
    EXPECT_EQ(database ? "<opened>" : database.error(), error) << path;
    auto assets = AssetManager::open(path);
    EXPECT_EQ(assets ? "<opened>" : assets.error(), error) << path;
  }
  // A failed open must leave nothing behind: a stray "a" or "missing" in the folder would show
  // here.
  EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{"junk.db"});
}

// The existing notes table is kept as it is, although it has just an id column. Opening then fails
// on the index over title, and the caller gets that reason instead of a half-usable index.
TEST_F(IndexTest, AnExistingTableWithoutAnIndexedColumnFails) {
  TempDir other;
  const auto path = other.path() / "app.db";
  auto conn = db::schema::Connection::open(path);
  ASSERT_TRUE(conn->execute("CREATE TABLE notes (id TEXT)"));
  auto database = Database::open(path);
  EXPECT_EQ(database ? "<opened>" : database.error(), "no such column: title");
}

// The statements that make the schema are skipped only when every object is there: one that
// is missing (an older or damaged file) is made again on opening.
TEST_F(IndexTest, OpeningMakesAMissingObjectAgain) {
  // The registry's tables must be there too, since the list taken below has to cover both halves
  // of the schema.
  ASSERT_TRUE(AssetManager::open(db_path()));
  const auto statements = [&] {  // the schema's statements, whatever their order
    std::vector<std::string> out;
    const std::string text = shell_schema(db_path());
    // Cuts the shell's output at each semicolon followed by a line break. Lines inside a statement
    // do not end that way, so a table that spans many lines stays one entry; at then moves two
    // characters on, past the separator.
    for (size_t at = 0, end; (end = text.find(";\n", at)) != std::string::npos; at = end + 2) {
      out.push_back(text.substr(at, end - at));
    }
    // An object made again is listed after the older ones, so the order changes even when the
    // content does not.
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto whole = statements();
  // Seven objects make up the notes and asset indexes and ordinary tables beyond the full-text
  // group: the total is four tables, five indexes, the virtual table and its five shadow tables. A
  // changed total means that the schema has changed.
  ASSERT_EQ(whole.size(), 15u);
  // Dropping a table also drops its indexes, and dropping notes_fts removes its five shadow
  // tables, so some rounds must restore several objects at once. Each round starts from the schema
  // the round before has repaired.
  for (const char* drop : {"DROP TABLE notes", "DROP INDEX idx_notes_title", "DROP INDEX idx_notes_favorite",
                           "DROP TABLE tags", "DROP TABLE notes_fts", "DROP TABLE asset_references",
                           "DROP TABLE assets", "DROP INDEX idx_assets_hash", "DROP INDEX idx_asset_ref_asset",
                           "DROP INDEX idx_asset_ref_note"}) {
    raw(drop);
    // Both openers run in each round because the dropped object may belong to either one.
    auto database = Database::open(db_path());
    ASSERT_TRUE(database) << drop << ": " << database.error();
    auto assets = AssetManager::open(db_path());
    ASSERT_TRUE(assets) << drop << ": " << assets.error();
    EXPECT_EQ(statements(), whole) << drop;
  }
}

// An object of another kind under a schema name is not taken for the one the statements make,
// though every other name is there.
TEST(IndexOpen, AStandInOfAnotherKindFailsAsTheStatementsDo) {
  // Supplies the other four names that the note index needs, with both indexes placed on an
  // unrelated table x. A check that looked at names alone would then find the schema complete once
  // something called notes is added.
  constexpr const char* kOtherNotesNames =
      "CREATE TABLE x (a, b); CREATE INDEX idx_notes_title ON x(a); CREATE INDEX idx_notes_favorite ON x(b);"
      "CREATE TABLE tags (name); CREATE VIRTUAL TABLE notes_fts USING fts5(id, title, content);";
  // With a view called notes, creating an index on it fails even though the index name is already
  // taken, because SQLite checks the table's kind first. With an index called notes, creating the
  // table itself fails. The third case does the same for the registry with a virtual table called
  // assets.
  const struct {
    std::string planted;
    bool assets;  // opened by the asset registry rather than the note index
    const char* error;
  } cases[] = {
      {std::string(kOtherNotesNames) + "CREATE VIEW notes AS SELECT 1 AS title, 2 AS favorite", false,
       "views may not be indexed"},
      {std::string(kOtherNotesNames) + "CREATE INDEX notes ON x(a)", false, "there is already an index named notes"},
      {"CREATE TABLE x (a, b, c); CREATE INDEX idx_assets_hash ON x(a); CREATE INDEX idx_asset_ref_asset ON x(b);"
       "CREATE INDEX idx_asset_ref_note ON x(c); CREATE TABLE asset_references (asset_id, note_id);"
       "CREATE VIRTUAL TABLE assets USING fts5(hash)",
       true, "virtual tables may not be indexed"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto path = dir.path() / "app.db";
    auto conn = db::schema::Connection::open(path);
    ASSERT_TRUE(conn);
    // The planted text holds several statements, and sqlite3_exec runs them one after another up
    // to the first error.
    ASSERT_EQ(sqlite3_exec(conn->handle(), c.planted.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << c.planted;
    // Stays "<opened>" if opening succeeds, so an unexpected success fails the comparison below
    // with a readable value.
    std::string error = "<opened>";
    if (c.assets) {
      if (auto opened = AssetManager::open(path); !opened) error = opened.error();
    } else if (auto opened = Database::open(path); !opened) {
      error = opened.error();
    }
    EXPECT_EQ(error, c.error) << c.planted;
  }
}

// Adds an asset registry on the same file as the fixture's db, so rows planted with raw are
// visible to it.
class AssetsTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    if (HasFatalFailure()) return;
    auto opened = AssetManager::open(db_path());
    ASSERT_TRUE(opened) << opened.error();
    assets = std::move(*opened);
  }
  // Leaves status to its default of 'active' and the original name and MIME type NULL. The time
  // 't0' is a marker that shows whether a later call rewrote it. Values are joined into the SQL as
  // they are, so they must not contain a single quote.
  void add_asset(const std::string& id, const std::string& hash, const std::string& path) {
    raw("INSERT INTO assets (id, hash, ext, storage_path, size_bytes, created_at, updated_at) VALUES ('" + id +
        "', '" + hash + "', 'png', '" + path + "', 10, 't0', 't0')");
  }
  // Set by SetUp and owned by the fixture. As a member of the derived class it is destroyed before
  // the members of the base.
  std::unique_ptr<AssetManager> assets;
};

TEST_F(AssetsTest, EmptyRegistry) {
  EXPECT_TRUE(assets->get_orphaned_assets()->empty());
  EXPECT_TRUE(assets->purge_orphaned_assets()->empty());
  // Finding nothing is a success that holds an empty optional; errors are kept for failed reads.
  // Hence the two levels: the arrow reaches through the result to the optional.
  EXPECT_FALSE(assets->get_asset_by_id("a")->has_value());
  EXPECT_FALSE(assets->get_asset_by_hash("h")->has_value());
  EXPECT_FALSE(assets->get_asset_by_storage_path("images/a.png")->has_value());
}

TEST_F(AssetsTest, ReferencesOrphansAndPurge) {
  add_asset("a1", "h1", "images/a1.png");
  add_asset("a2", "h2", "images/a2.png");
  ASSERT_TRUE(assets->create_asset_reference("r1", "a1", "note-1"));
  // The repeated id r1 is ignored even though it names another asset, so a2 gains no reference and
  // is the one orphan found below.
  ASSERT_TRUE(assets->create_asset_reference("r1", "a2", "note-2"));  // same id: dropped
  EXPECT_EQ(count("SELECT count(*) FROM asset_references"), 1);
  // An unknown asset is refused by the foreign key, which SQLite enforces only on connections that
  // have foreign keys switched on.
  EXPECT_EQ(assets->create_asset_reference("r2", "nope", "note-1").error(), "FOREIGN KEY constraint failed");

  auto orphans = assets->get_orphaned_assets();
  ASSERT_TRUE(orphans);
  ASSERT_EQ(orphans->size(), 1u);
  EXPECT_EQ(orphans->front().id, "a2");

  // Takes away a1's last reference, so the purge now covers both assets.
  ASSERT_TRUE(assets->remove_note_references("note-1"));
  auto purged = assets->purge_orphaned_assets();
  ASSERT_TRUE(purged) << purged.error();
  // The purge returns storage paths, and their order is not part of what is checked.
  std::sort(purged->begin(), purged->end());
  EXPECT_EQ(*purged, (std::vector<std::string>{"images/a1.png", "images/a2.png"}));

  // Purging keeps the row and marks it deleted with a new time. Lookup by id still shows it, while
  // lookups by hash and by path skip it, and it no longer counts as an orphan.
  auto a1 = assets->get_asset_by_id("a1");
  ASSERT_TRUE(a1 && a1->has_value());
  EXPECT_EQ((*a1)->status, "deleted");
  EXPECT_TRUE((*a1)->updated_at.ends_with("+00:00")) << (*a1)->updated_at;
  EXPECT_EQ((*a1)->size_bytes, 10);
  EXPECT_FALSE((*a1)->original_name.has_value());
  EXPECT_FALSE(assets->get_asset_by_hash("h1")->has_value());
  EXPECT_FALSE(assets->get_asset_by_storage_path("images/a1.png")->has_value());
  EXPECT_TRUE(assets->get_orphaned_assets()->empty());
  // Marking an unknown id succeeds, so the result does not tell whether a row was changed.
  EXPECT_TRUE(assets->mark_asset_deleted("never"));
}

TEST_F(AssetsTest, ReferencedAssetCannotBeDeleted) {
  add_asset("a1", "h1", "images/a1.png");
  ASSERT_TRUE(assets->create_asset_reference("r1", "a1", "note-1"));
  // A separate connection shows that the foreign key also holds outside the registry, for
  // connections made through this open.
  auto conn = db::schema::Connection::open(db_path());
  EXPECT_EQ(conn->execute("DELETE FROM assets WHERE id = 'a1'").error(), "FOREIGN KEY constraint failed");
}

TEST_F(AssetsTest, BadRowFailsTheLookup) {
  // SQLite stores 'ten' as text because an INTEGER column converts only text that looks like a
  // number. The failure appears on reading, at index 6, the seventh column, in the single lookup
  // and in the orphan listing alike.
  raw("INSERT INTO assets (id, hash, ext, storage_path, size_bytes, created_at, updated_at) "
      "VALUES ('a1', 'h1', 'png', 'p', 'ten', 't0', 't0')");
  EXPECT_EQ(assets->get_asset_by_id("a1").error(), "Invalid column type Text at index: 6, name: size_bytes");
  EXPECT_EQ(assets->get_orphaned_assets().error(), "Invalid column type Text at index: 6, name: size_bytes");
}

TEST(AssetJson, TenMembersInFieldOrder) {
  // The size exceeds 32 bits and must come out whole, and a missing name must appear as null
  // instead of being left out. Comparing the dumped text also fixes the order of the members.
  assets::Asset asset{"a", "h", "png", "images/a.png", std::nullopt, "image/png", 5000000000, "c", "u", "active"};
  EXPECT_EQ(assets::asset_json(asset).dump(),
            R"({"id":"a","hash":"h","ext":"png","storage_path":"images/a.png","original_name":null,)"
            R"("mime_type":"image/png","size_bytes":5000000000,"created_at":"c","updated_at":"u","status":"active"})");
}

}  // namespace
}  // namespace vardik_lib::test
