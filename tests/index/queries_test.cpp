/*
 * Drives the note index's listings, search, updates and tag counts against a real SQLite database
 * and compares the results with exact id lists, flags and error texts. The seeded fixture inserts
 * four notes before each of its tests, and later tests run on the base fixture with no notes added
 * beforehand. Calls go through db, while count and raw look at or change the tables directly, so a
 * test can check what was stored or plant rows that the insert method would not write. Expected
 * orders rest on the seeded dates, so changing one date can shift several tests.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "index/index_fixture.h"

namespace vardik_lib::test {
namespace {

using db::schema::TagInfo;

// Four notes whose creation and update orders differ; n1 and n3 have identical tag lists.
class QueriesTest : public IndexTest {
 protected:
  // The base setup must run first because the inserts below use db. A fatal assertion returns only
  // from the function it stands in, so the check after the base call is what keeps a failed setup
  // from running on into the inserts.
  void SetUp() override {
    IndexTest::SetUp();
    if (HasFatalFailure()) return;
    // By creation the notes run 4, 1, 2, 3 and by latest update 3, 1, 2, 4, so a listing sorted on
    // the wrong column or left in insertion order shows up. The trailing true marks notes 2 and 4
    // as favorites.
    for (const auto& note : {
             make_note("1111-aaaa", "Git commit amend", "git/amend.md", "2024-01-01T00:00:00.000Z",
                       "2024-03-01T00:00:00.000Z", {"git"}),
             make_note("2222-bbbb", "SSH 隧道 转发", "ssh/tunnel.md", "2024-01-02T00:00:00.000Z",
                       "2024-02-01T00:00:00.000Z", {"ssh", "net"}, true),
             make_note("3333-cccc", "Café résumé", "misc/cafe.md", "2024-01-03T00:00:00.000Z",
                       "2024-04-01T00:00:00.000Z", {"git"}),
             make_note("4444-dddd", "Docker prune", "docker/prune.md", "2023-12-31T00:00:00.000Z",
                       "2024-01-15T00:00:00.000Z", {}, true),
         }) {
      auto inserted = db->insert_note(note);
      ASSERT_TRUE(inserted) << inserted.error();
    }
  }
  // Failure is recorded with EXPECT because ASSERT cannot be used in a function that returns a
  // value. The "<error>" entry then keeps a failed search from passing as an expected empty
  // result. The streamed error text is evaluated only when the check fails.
  std::vector<std::string> search(const std::string& query) {
    auto found = db->search_notes(query);
    EXPECT_TRUE(found) << query << ": " << found.error();
    return found ? ids_of(*found) : std::vector<std::string>{"<error>"};
  }
};

TEST_F(QueriesTest, ListsInTheirOrders) {
  // All notes come oldest creation first: 2023-12-31, then January 1, 2 and 3 of 2024.
  EXPECT_EQ(ids_of(*db->get_all_notes()),
            (std::vector<std::string>{"4444-dddd", "1111-aaaa", "2222-bbbb", "3333-cccc"}));
  // The two favorites agree with latest update first: note 2 was updated on February 1, note 4 on
  // January 15.
  EXPECT_EQ(ids_of(*db->get_favorite_notes()), (std::vector<std::string>{"2222-bbbb", "4444-dddd"}));
  const std::vector<std::string> newest = {"3333-cccc", "1111-aaaa", "2222-bbbb", "4444-dddd"};
  // A limit above the row count gives all four notes and zero gives none. Negative limits mean no
  // limit, as in SQLite's LIMIT. The last value is the smallest int32_t, written as a subtraction
  // because 2147483648 alone does not fit that type.
  const struct {
    int32_t limit;
    size_t expected;
  } limits[] = {{2, 2}, {10, 4}, {0, 0}, {-1, 4}, {-2147483647 - 1, 4}};
  for (const auto& [limit, expected] : limits) {
    auto recent = db->get_recent_notes(limit);
    ASSERT_TRUE(recent) << recent.error();
    // Each expectation is a prefix of newest, so expected must not exceed its four entries; that
    // is why a limit of 10 is paired with 4.
    EXPECT_EQ(ids_of(*recent), std::vector<std::string>(newest.begin(), newest.begin() + expected)) << limit;
  }
}

TEST_F(QueriesTest, RecordsComeBackAsStored) {
  auto all = db->get_all_notes();
  ASSERT_TRUE(all);
  // Index 2 is note 2222-bbbb in creation order. The reference points into all, which has to stay
  // alive while it is read.
  const NoteMetadata& ssh = (*all)[2];
  EXPECT_EQ(ssh.title, "SSH 隧道 转发");
  EXPECT_EQ(ssh.file_path, "ssh/tunnel.md");
  EXPECT_EQ(ssh.tags, (std::vector<std::string>{"ssh", "net"}));
  EXPECT_FALSE(ssh.platform.has_value());
  EXPECT_TRUE(ssh.favorite);
  EXPECT_FALSE(ssh.verified);
  // The raw query pins the stored form: tags are compact JSON without spaces, and a platform that
  // was not given is NULL rather than an empty string.
  EXPECT_EQ(count("SELECT count(*) FROM notes WHERE tags = '[\"ssh\",\"net\"]' AND platform IS NULL"), 1);
  // An empty tag list is stored as '[]', not as NULL, which the listings refuse to read.
  EXPECT_EQ(count("SELECT count(*) FROM notes WHERE id = '4444-dddd' AND tags = '[]'"), 1);
}

// A note is found if its title contains the query under LIKE or if the full-text table matches,
// and several hits come latest update first. "aaa" occurs in no title, so that hit must come from
// the indexed id. "cafe" also needs full text, since LIKE folds case for ASCII letters but does
// not drop accents. "D%r" finds "Docker prune" because the percent sign spans the letters between.
TEST_F(QueriesTest, SearchByTitleSubstringOrFullTextPhrase) {
  const struct {
    const char* query;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {"3333-cccc", "1111-aaaa", "2222-bbbb", "4444-dddd"}},  // "%%" matches every title
      {"git", {"1111-aaaa"}},                                       // ASCII case ignored
      {"隧道", {"2222-bbbb"}},                                      // Chinese only by substring
      {"cafe", {"3333-cccc"}},                                      // full text folds accents
      {"RÉSUMÉ", {"3333-cccc"}},
      {"aaa", {"1111-aaaa"}},       // prefix of a hyphen-separated part of the id
      {"commit am", {"1111-aaaa"}},  // the phrase's last word may be a prefix
      {"amend commit", {}},          // words must follow each other
      {"_", {"3333-cccc", "1111-aaaa", "2222-bbbb", "4444-dddd"}},  // LIKE wildcards are kept
      {"D%r", {"4444-dddd"}},
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(search(query), expected) << query;
}

// Read as full-text operators, "git OR docker" would find two notes and "title:git" one; as plain
// phrases they find none. Inputs that would be syntax errors, such as "git AND" or a lone quote,
// must give a normal result. A lone quote still finds the note whose title contains one.
TEST_F(QueriesTest, SearchTextNeverBecomesSyntax) {
  auto quoted = make_note("5555-eeee", "say \"hi\" now", "q.md", "2024-05-01T00:00:00.000Z", "2024-05-01T00:00:00.000Z");
  ASSERT_TRUE(db->insert_note(quoted));
  const struct {
    const char* query;
    std::vector<std::string> expected;
  } cases[] = {
      {"\"hi\"", {"5555-eeee"}},
      {"\"", {"5555-eeee"}},
      {"\"\"\"", {}},
      {"hi\" now", {"5555-eeee"}},
      {"git OR docker", {}},
      {"NEAR(git docker)", {}},
      {"title:git", {}},
      {"-git", {"1111-aaaa"}},  // punctuation is a word break, never an operator
      {"*", {}},
      {"^git", {"1111-aaaa"}},
      {"git AND", {}},
      {"'); DROP TABLE notes; --", {}},
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(search(query), expected) << query;
  // The explicit length 9 counts six letters, the zero byte and two more letters; without it the
  // string would end after "commit".
  EXPECT_EQ(search(std::string("commit\0am", 9)), std::vector<std::string>{"1111-aaaa"});
  // Four seeded notes plus the quoted one: the DROP TABLE text was searched for, not run.
  EXPECT_EQ(ids_of(*db->get_all_notes()).size(), 5u);
}

// Updating metadata rewrites the notes row but leaves the earlier full-text row, so a word from
// the former title still leads to the note. The 2030 creation date is passed in to show that the
// update ignores it.
TEST_F(QueriesTest, SearchKeepsAMovedNotesOldTitle) {
  auto moved = make_note("1111-aaaa", "Rebase onto", "git/rebase.md", "2030-01-01T00:00:00.000Z",
                         "2024-06-01T00:00:00.000Z", {"git", "rebase"}, true);
  ASSERT_TRUE(db->update_note_metadata(moved));
  auto all = db->get_all_notes();
  ASSERT_TRUE(all);
  const auto it = std::find_if(all->begin(), all->end(), [](const auto& n) { return n.id == "1111-aaaa"; });
  ASSERT_NE(it, all->end());
  EXPECT_EQ(it->file_path, "git/rebase.md");
  EXPECT_EQ(it->created, "2024-01-01T00:00:00.000Z");  // created is never rewritten
  EXPECT_TRUE(it->favorite);
  EXPECT_EQ(search("amend"), std::vector<std::string>{"1111-aaaa"});  // stale full-text row
  EXPECT_EQ(search("rebase"), std::vector<std::string>{"1111-aaaa"});

  // Updating an id that does not exist succeeds and adds no row, so success alone does not prove
  // that a note was changed.
  auto ghost = make_note("nope", "Ghost", "ghost.md", "2024-01-01T00:00:00.000Z", "2024-01-01T00:00:00.000Z");
  EXPECT_TRUE(db->update_note_metadata(ghost));
  EXPECT_EQ(ids_of(*db->get_all_notes()).size(), 4u);

  // Moving a note onto another note's path fails, unlike insert_note, which replaces the note that
  // holds the path.
  auto clash = moved;
  clash.file_path = "ssh/tunnel.md";
  EXPECT_EQ(db->update_note_metadata(clash).error(), "UNIQUE constraint failed: notes.file_path");
}

// A conflict on either id or path replaces the old notes row. The full-text table has no such key,
// so inserting the same id again leaves two rows there.
TEST_F(QueriesTest, InsertReplacesByIdAndByPath) {
  auto again = make_note("1111-aaaa", "Git commit amend v2", "git/amend.md", "2024-01-01T00:00:00.000Z",
                         "2024-07-01T00:00:00.000Z");
  ASSERT_TRUE(db->insert_note(again));
  EXPECT_EQ(count("SELECT count(*) FROM notes WHERE id = '1111-aaaa' AND title = 'Git commit amend v2'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM notes_fts WHERE id = '1111-aaaa'"), 2);

  auto same_path = make_note("9999-zzzz", "Tunnel", "ssh/tunnel.md", "2024-01-01T00:00:00.000Z",
                             "2024-01-01T00:00:00.000Z");
  ASSERT_TRUE(db->insert_note(same_path));
  // The new id took over ssh/tunnel.md, so note 2222-bbbb is gone. One row out and one in, twice
  // over, keeps the total at four.
  EXPECT_EQ(count("SELECT count(*) FROM notes WHERE id = '2222-bbbb'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM notes"), 4);
}

TEST_F(QueriesTest, ToggleFavoriteFlipsAnyStoredValue) {
  EXPECT_EQ(db->toggle_favorite("1111-aaaa"), true);
  EXPECT_EQ(count("SELECT favorite FROM notes WHERE id = '1111-aaaa'"), 1);
  EXPECT_EQ(db->toggle_favorite("1111-aaaa"), false);
  // Any nonzero number counts as favorite, so 2 flips to false and is stored as 0, not as 1 or -2.
  raw("UPDATE notes SET favorite = 2 WHERE id = '3333-cccc'");
  EXPECT_EQ(db->toggle_favorite("3333-cccc"), false);
  EXPECT_EQ(count("SELECT favorite FROM notes WHERE id = '3333-cccc'"), 0);
  EXPECT_EQ(db->toggle_favorite("missing").error(), "Query returned no rows");
  EXPECT_EQ(count("SELECT count(*) FROM notes WHERE updated = '2024-03-01T00:00:00.000Z'"), 1);  // untouched
  // NULL is not treated as false: the toggle fails while reading the old value.
  raw("UPDATE notes SET favorite = NULL WHERE id = '3333-cccc'");
  EXPECT_EQ(db->toggle_favorite("3333-cccc").error(), "Invalid column type Null at index: 0, name: favorite");
}

// Sorted name and count pairs make the comparison independent of the order in which tags are
// listed. Sorting is by byte, so "Git" comes before "git".
std::vector<std::pair<std::string, int32_t>> counts_of(const std::vector<TagInfo>& tags) {
  std::vector<std::pair<std::string, int32_t>> out;
  for (const auto& tag : tags) out.emplace_back(tag.name, tag.count);
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(QueriesTest, TagsCountEveryNote) {
  // Two notes tagged only "git" count 2, not 1; a tag repeated in one list counts twice.
  raw("INSERT INTO notes (id, title, file_path, tags, created, updated) VALUES "
      "('t1', 'x', 't1.md', '[\"Git\",\"Git\"]', 'a', 'a'), ('t2', 'x', 't2.md', 'not json', 'a', 'a'), "
      "('t3', 'x', 't3.md', '[1]', 'a', 'a'), ('t4', 'x', 't4.md', X'5B22676974225D', 'a', 'a'), "
      "('t5', 'x', 't5.md', NULL, 'a', 'a'), ('t6', 'x', 't6.md', '[\"git\"] x', 'a', 'a')");
  auto tags = db->get_all_tags();
  // Only t1 adds to the counts. Text that is not JSON, a list holding a number, a blob, NULL and a
  // list with trailing text are passed over without failing the call, so "git" stays at the two
  // seeded notes. Names differing in case are separate tags.
  ASSERT_TRUE(tags) << tags.error();
  EXPECT_EQ(counts_of(*tags), (std::vector<std::pair<std::string, int32_t>>{
                                  {"Git", 2}, {"git", 2}, {"net", 1}, {"ssh", 1}}));
}

TEST_F(IndexTest, TagsOfAnEmptyIndex) {
  auto tags = db->get_all_tags();
  ASSERT_TRUE(tags);
  EXPECT_TRUE(tags->empty());
}

// Each row supplies tags, title, verified, favorite, created and updated in that order, while the
// index in the error is the column's place in the listing's own select. SQLite keeps 0.5 and blobs
// as they are in these columns, and 4294967296 is 2^32, too large for 32 bits. The cast turns
// bytes into a value of type text, so it passes the type check and fails on UTF-8.
TEST_F(IndexTest, BadRowsFailListingsWithTheirReason) {
  const struct {
    const char* row;
    const char* error;  // empty: the row reads
  } cases[] = {
      {"'[\"a\"', 'T', 0, 0, 'c', 'u'", ""},  // unreadable tags give an empty list
      {"NULL, 'T', 0, 0, 'c', 'u'", "Invalid column type Null at index: 5, name: tags"},
      {"'[]', X'00', 0, 0, 'c', 'u'", "Invalid column type Blob at index: 1, name: title"},
      {"'[]', 'T', 0.5, 0, 'c', 'u'", "Invalid column type Real at index: 7, name: verified"},
      {"'[]', 'T', 0, 4294967296, 'c', 'u'", "Integer 4294967296 out of range at index 8"},
      {"'[]', 'T', 0, 0, X'01', 'u'", "Invalid column type Blob at index: 9, name: created"},
      {"'[]', CAST(X'C328' AS TEXT), 0, 0, 'c', 'u'", "Invalid UTF-8 text at index: 1, name: title"},
  };
  for (const auto& [row, error] : cases) {
    // Each case reuses the same id and path, so the former row has to go first; this also leaves
    // one bad row as the sole cause of a failure.
    raw("DELETE FROM notes");
    raw(std::string("INSERT INTO notes (id, file_path, tags, title, verified, favorite, created, updated) "
                    "VALUES ('id', 'p.md', ") + row + ")");
    for (const auto& listed : {db->get_all_notes(), db->get_recent_notes(-1)}) {
      if (*error) {
        EXPECT_EQ(listed ? "<read>" : listed.error(), error) << row;
      } else {
        ASSERT_TRUE(listed) << listed.error();
        ASSERT_EQ(listed->size(), 1u);
        EXPECT_TRUE(listed->front().tags.empty());
      }
    }
  }
}

// A content update sets the new title, stamps updated with a UTC time and adds a second full-text
// row. Deleting must therefore remove both full-text rows for the id, not just the latest.
TEST_F(IndexTest, OperationsNoCommandCalls) {
  auto note = make_note("d-1", "Old", "d.md", "2024-01-01T00:00:00.000Z", "2024-01-01T00:00:00.000Z");
  ASSERT_TRUE(db->insert_note(note));
  ASSERT_TRUE(db->update_note_content("d-1", "Newer title"));
  auto all = db->get_all_notes();
  ASSERT_TRUE(all);
  EXPECT_EQ(all->front().title, "Newer title");
  EXPECT_TRUE(all->front().updated.ends_with("+00:00")) << all->front().updated;
  EXPECT_EQ(count("SELECT count(*) FROM notes_fts WHERE id = 'd-1'"), 2);
  ASSERT_TRUE(db->delete_note("d-1"));
  EXPECT_EQ(count("SELECT count(*) FROM notes"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM notes_fts"), 0);
}

}  // namespace
}  // namespace vardik_lib::test
