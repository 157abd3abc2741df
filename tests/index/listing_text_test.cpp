/*
 * Compares two ways of getting the same listing: the calls that write JSON text into a string, and
 * the calls that return records, which are serialized here. Rows with unusual column values are
 * put in by raw SQL, and each listing is then asked for both ways on the same database. The record
 * route is the reference, so the texts must match byte for byte, and where one way fails the other
 * must fail with the same message.
 */
#include <gtest/gtest.h>

#include "db/schema/note_metadata.h"
#include "index/index_fixture.h"

namespace vardik_lib::test {
namespace {

using db::schema::note_metadata_json;
using db::schema::tag_info_json;
using Listing = Database::Listing;
using OrderedJson = nlohmann::ordered_json;

// Compact output with non-ASCII characters left as they are. The replace handler writes U+FFFD for
// invalid UTF-8, where the default handler would throw.
std::string serialized(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// The records read and serialized one by one: the text the listings always answered.
template <class Records, class ToJson>
std::string reference(const Records& records, ToJson to_json) {
  // Failures become plain strings too, so one comparison covers both outcomes, and a success on
  // one side cannot equal a failure on the other.
  if (!records) return "error: " + records.error();
  OrderedJson array = OrderedJson::array();
  for (const auto& record : *records) array.push_back(to_json(record));
  return serialized(array);
}

template <class Write>
std::string written(Write write) {
  std::string out;
  const Status status = write(out);
  // On failure, text already written to out is disregarded and only the message is compared.
  return status ? out : "error: " + status.error();
}

void expect_same_texts(Database& db, const std::string& label) {
  const auto notes = [](const NoteMetadata& note) { return note_metadata_json(note); };
  EXPECT_EQ(written([&](std::string& out) { return db.list_notes_json(Listing::all, 0, out); }),
            reference(db.get_all_notes(), notes))
      << label;
  EXPECT_EQ(written([&](std::string& out) { return db.list_notes_json(Listing::recent, -1, out); }),
            reference(db.get_recent_notes(-1), notes))
      << label;
  // Row `a` has the latest updated time, so a limit of 1 can stop before the hard row and succeed
  // where the full listings fail.
  EXPECT_EQ(written([&](std::string& out) { return db.list_notes_json(Listing::recent, 1, out); }),
            reference(db.get_recent_notes(1), notes))
      << label;
  EXPECT_EQ(written([&](std::string& out) { return db.list_notes_json(Listing::favorite, 0, out); }),
            reference(db.get_favorite_notes(), notes))
      << label;
  EXPECT_EQ(written([&](std::string& out) { return db.search_notes_json("", out); }),
            reference(db.search_notes(""), notes))
      << label;
  EXPECT_EQ(written([&](std::string& out) { return db.all_tags_json(out); }),
            reference(db.get_all_tags(), [](const auto& tag) { return tag_info_json(tag); }))
      << label;
}

// Rows in shapes the commands never write, each under every listing.
TEST_F(IndexTest, ListingTextsAreTheRecordSerializersBytes) {
  // hex(zeroblob(300000)) is 300,000 pairs of zeros, and each pair is replaced by five bytes: a
  // quote, a backslash and the three bytes of U+2028. That makes 1,500,000 bytes, dense with
  // characters that need escaping.
  const std::string huge = "replace(hex(zeroblob(300000)), '00', '\"\\\xE2\x80\xA8')";
  // The members are SQL expressions, not values: they are spliced into the INSERT, so text needs
  // its own quotes. CAST of a hex literal to TEXT stores exact bytes, including NUL and invalid
  // UTF-8.
  struct Case {
    const char* label;
    std::string title, platform, tags, verified;
  };
  // The cases run from ordinary rows to ones that cannot be read. `NULL tags` also has an invalid
  // title, so both ways must agree on which problem is reported. The last flag is 2 to the power
  // of 32, whose low 32 bits are all zero; cutting it to 32 bits would turn it into false.
  const Case cases[] = {
      {"plain", "'Git log'", "'linux'", "'[\"git\",\"net\"]'", "1"},
      {"empty and null", "''", "NULL", "'[]'", "0"},
      {"quotes, backslashes, controls", "'a\"b\\c' || char(1, 9, 10, 31, 127) || '/'", "'\"'", "'[\"x\"]'", "2"},
      {"NUL inside", "CAST(X'61006200' AS TEXT)", "CAST(X'00' AS TEXT)", "'[\"\\u0000\"]'", "0"},
      {"line separators", "CAST(X'E280A8E280A9' AS TEXT)", "'容器 🐳'", "CAST(X'5B22E280A8225D' AS TEXT)", "-1"},
      {"huge", huge, huge, "'[' || '\"' || hex(zeroblob(100000)) || '\"]'", "1"},
      {"spaced tags", "'t'", "NULL", "' [ \"a b\" ,\"c\" ] '", "0"},
      {"escaped tags", "'t'", "NULL", "'[\"q\\\"uote\",\"\\u00e9\\n\",\"\\ud83d\\udc33\"]'", "0"},
      {"unreadable tags", "'t'", "NULL", "'[\"a\",1]'", "0"},
      {"lone surrogate tag", "'t'", "NULL", "'[\"\\ud800\"]'", "0"},
      {"tags with a byte-order mark", "'t'", "NULL", "CAST(X'EFBBBF5B5D' AS TEXT)", "0"},
      {"not json tags", "'t'", "NULL", "'git'", "0"},
      {"invalid UTF-8 title", "CAST(X'FF' AS TEXT)", "NULL", "'[]'", "0"},
      {"invalid UTF-8 platform", "'t'", "CAST(X'C328' AS TEXT)", "'[]'", "0"},
      {"cut sequence in tags", "'t'", "NULL", "CAST(X'5B22E5AE225D' AS TEXT)", "0"},
      {"surrogate bytes", "CAST(X'EDA080' AS TEXT)", "NULL", "'[]'", "0"},
      {"NULL tags", "CAST(X'FF' AS TEXT)", "NULL", "NULL", "0"},
      {"integer title", "42", "NULL", "'[]'", "0"},
      {"blob platform", "'t'", "X'01'", "'[]'", "0"},
      {"real flag", "'t'", "NULL", "'[]'", "0.5"},
      {"null flag", "'t'", "NULL", "'[]'", "NULL"},
      {"flag out of range", "'t'", "NULL", "'[]'", "4294967296"},
  };
  for (const auto& c : cases) {
    raw("DELETE FROM notes");
    // A good row around the hard one: a failure must not answer a shorter list.
    raw("INSERT INTO notes (id, title, file_path, tags, verified, favorite, created, updated) VALUES "
        "('a', 'A', 'a.md', '[\"git\"]', 0, 1, '2024-01-01', '2024-01-03')");
    // The platform expression also fills category and risk_level, so all three get the same odd
    // value. The dates place this row between the other two, and favorite is 1 so that the
    // favorites listing meets it as well.
    raw("INSERT INTO notes (id, title, file_path, platform, category, tags, risk_level, verified, favorite, created, "
        "updated) VALUES ('b', " + c.title + ", 'b.md', " + c.platform + ", " + c.platform + ", " + c.tags + ", " +
        c.platform + ", " + c.verified + ", 1, '2024-01-02', '2024-01-02')");
    raw("INSERT INTO notes (id, title, file_path, tags, verified, favorite, created, updated) VALUES "
        "('c', 'C', 'c.md', '[\"git\",\"x\"]', 1, 0, '2024-01-03', '2024-01-01')");
    expect_same_texts(*db, c.label);
  }
}

}  // namespace
}  // namespace vardik_lib::test
