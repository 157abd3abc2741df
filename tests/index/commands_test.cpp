/*
 * Sends JSON messages to the note index commands and compares the answers, mostly as exact text.
 * All tests but the last run inside this process through Session, whose single AppState carries
 * the opened index from one call to the next; init_db has to succeed before a note command can.
 * The last test sends a whole series of messages to a vardik-invoke process. Together they cover
 * the unopened state, switching workspaces, failed operations, the accepted and refused forms of a
 * note, and which notes the listings return.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "lib/command_channel.h"
#include "lib/dispatcher.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vardik_lib::test {
namespace {

// Leaves out platform, category and risk_level, which a note may lack. It starts with favorite
// false, which the toggle test depends on.
constexpr const char* kNote =
    R"({"id":"n-1","title":"Git log","file_path":"git/log.md","tags":["git"],"verified":false,"favorite":false,)"
    R"("created":"2024-01-01T00:00:00.000Z","updated":"2024-01-02T00:00:00.000Z"})";

// The real registry and one AppState, called as the page calls them.
struct Session {
  Session() { register_all_commands(registry); }
  // Splices args in as raw text, so it must already be valid JSON. This lets a test send odd
  // shapes without a serializer tidying them first.
  std::string call(const std::string& name, const std::string& args) {
    // The context is made anew for each call but refers to the session's own state and services,
    // which is how an index opened by one call is there for the next.
    CallContext context{state, services};
    return answer_message(registry, context, R"({"cmd":")" + name + R"(","args":)" + args + "}");
  }
  std::string init(const std::filesystem::path& workspace) {
    // Going through Json quotes and escapes the path.
    return call("init_db", Json{{"workspacePath", workspace.string()}}.dump());
  }
  AppState state;
  vardik_platform::Services services;
  CommandRegistry registry;
};

constexpr const char* kNull = R"({"ok":true,"value":null})";

// Looks through the symbolic links in /proc/self/fd, one per open descriptor, for one whose target
// is this file. It works only on Linux and compares whole paths, so the file must be given as the
// kernel reports it. With the error code, an entry that cannot be read gives an empty path that
// does not match, instead of throwing.
bool holds_open(const std::filesystem::path& file) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    if (std::filesystem::read_symlink(entry.path(), ec) == file) return true;
  }
  return false;
}

TEST(IndexCommands, EveryWrapperWaitsForInitDb) {
  Session session;
  // The arguments are well formed for each command, so the absent database is the one thing left
  // to report.
  const std::pair<const char*, std::string> calls[] = {
      {"get_all_notes", "{}"},           {"search_notes", R"({"query":"x"})"},
      {"get_recent_notes", R"({"limit":10})"}, {"get_favorite_notes", "{}"},
      {"get_all_tags", "{}"},            {"toggle_favorite", R"({"id":"n-1"})"},
      {"update_note_in_db", std::string(R"({"meta":)") + kNote + "}"},
      {"add_note_to_db", std::string(R"({"meta":)") + kNote + "}"},
  };
  for (const auto& [name, args] : calls) {
    EXPECT_EQ(session.call(name, args), R"({"ok":false,"error":"Database not initialized"})") << name;
  }
}

TEST(IndexCommands, InitDbSwapsBothSlotsOrKeepsTheOldIndex) {
  TempDir a, b;
  Session session;
  ASSERT_EQ(session.init(a.path()), kNull);
  ASSERT_EQ(session.call("add_note_to_db", std::string(R"({"meta":)") + kNote + "}"), kNull);

  // A missing folder fails and leaves A's index in place.
  EXPECT_EQ(session.init(a.path() / "missing"), R"({"ok":false,"error":"unable to open database file"})");
  // The row proves that the old index still answers, and the check of the open descriptor proves
  // that its file was not closed by the failed attempt.
  EXPECT_NE(session.call("get_all_notes", "{}").find(R"("id":"n-1")"), std::string::npos);
  EXPECT_TRUE(holds_open(a.path() / "app.db"));

  // Reopening the same file keeps its rows.
  ASSERT_EQ(session.init(a.path()), kNull);
  EXPECT_NE(session.call("get_all_notes", "{}").find(R"("id":"n-1")"), std::string::npos);

  // Another workspace: its own index, and A's file is no longer held.
  ASSERT_EQ(session.init(b.path()), kNull);
  EXPECT_EQ(session.call("get_all_notes", "{}"), R"({"ok":true,"value":[]})");
  // An empty listing alone would not show that A's connection was closed; a leaked one would still
  // appear among the descriptors.
  EXPECT_FALSE(holds_open(a.path() / "app.db"));
  EXPECT_TRUE(holds_open(b.path() / "app.db"));
  // The second slot: a successful init_db fills the asset manager along with the note index.
  EXPECT_NE(session.state.asset_manager.value, nullptr);
}

TEST(IndexCommands, AFailedOperationLeavesTheSlotUsable) {
  TempDir ws;
  Session session;
  ASSERT_EQ(session.init(ws.path()), kNull);
  ASSERT_EQ(session.call("add_note_to_db", std::string(R"({"meta":)") + kNote + "}"), kNull);
  // An unknown id is an error, not a silent false. The two toggles after it show that the index
  // still works, and that the answer is the new value: false becomes true, then false again.
  EXPECT_EQ(session.call("toggle_favorite", R"({"id":"nope"})"), R"({"ok":false,"error":"Query returned no rows"})");
  EXPECT_EQ(session.call("toggle_favorite", R"({"id":"n-1"})"), R"({"ok":true,"value":true})");
  EXPECT_EQ(session.call("toggle_favorite", R"({"id":"n-1"})"), R"({"ok":true,"value":false})");
}

// The meta argument: both shapes, and the reader's reasons wrapped by the dispatcher.
TEST(IndexCommands, MetaArgumentShapes) {
  TempDir ws;
  Session session;
  ASSERT_EQ(session.init(ws.path()), kNull);
  // The one listing that all accepted forms must lead to. Optional fields that were left out come
  // back as null.
  const std::string stored =
      R"({"ok":true,"value":[{"id":"m","title":"T","file_path":"m.md","platform":null,"category":"c","tags":[],)"
      R"("risk_level":null,"verified":true,"favorite":false,"created":"c0","updated":"u0"}]})";
  // Three forms of the same note: an object without its optional fields but with unknown keys, a
  // complete object, and an array of the eleven values in field order. `Title` with a capital
  // counts as an unknown key, so its number does no harm.
  const char* accepted[] = {
      R"({"id":"m","title":"T","file_path":"m.md","category":"c","tags":[],"verified":true,"favorite":false,)"
      R"("created":"c0","updated":"u0","rollback":1,"Title":5})",
      R"({"id":"m","title":"T","file_path":"m.md","platform":null,"category":"c","tags":[],"risk_level":null,)"
      R"("verified":true,"favorite":false,"created":"c0","updated":"u0"})",
      R"(["m","T","m.md",null,"c",[],null,true,false,"c0","u0"])",
  };
  // Every round adds the id `m` again and still expects a single row, so adding an existing id
  // must replace it rather than fail or duplicate it.
  for (const char* meta : accepted) {
    ASSERT_EQ(session.call("add_note_to_db", std::string(R"({"meta":)") + meta + "}"), kNull) << meta;
    EXPECT_EQ(session.call("get_all_notes", "{}"), stored) << meta;
  }

  // Each row pins down which complaint wins. A wrong type is reported as soon as its value is met,
  // so `[1]` complains about the integer and not about the length. Too few elements and too many
  // have different messages, here with lengths 10 and 12. In the first row `filePath` is ignored
  // as unknown, which leaves `file_path` missing.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"id":"m","title":"T","filePath":"m.md","tags":[],"verified":true,"favorite":false,"created":"c","updated":"u"})",
       "missing field `file_path`"},
      {"{}", "missing field `id`"},
      {R"({"verified":1})", "invalid type: integer `1`, expected a boolean"},  // before any missing field
      {R"({"title":5,"id":true})", "invalid type: boolean `true`, expected a string"},  // keys in byte order
      {R"({"id":null})", "invalid type: null, expected a string"},
      {R"({"platform":3})", "invalid type: integer `3`, expected a string"},
      {R"({"tags":null})", "invalid type: null, expected a sequence"},
      {R"({"tags":["a",1]})", "invalid type: integer `1`, expected a string"},
      {R"(["m","T","m.md",null,"c",[],null,true,false,"c0"])",
       "invalid length 10, expected struct NoteMetadata with 11 elements"},
      {R"(["m","T","m.md",null,"c",[],null,true,false,"c0","u0",0])",
       "invalid length 12, expected fewer elements in array"},
      {R"([1])", "invalid type: integer `1`, expected a string"},
      {"[]", "invalid length 0, expected struct NoteMetadata with 11 elements"},
      {"7", "invalid type: integer `7`, expected struct NoteMetadata"},
      {"null", "invalid type: null, expected struct NoteMetadata"},
  };
  for (const auto& [meta, reason] : refused) {
    // Both commands must refuse alike; only the command name inside the message differs.
    for (const char* command : {"add_note_to_db", "update_note_in_db"}) {
      const std::string error = "invalid args `meta` for command `" + std::string(command) + "`: " + reason;
      EXPECT_EQ(session.call(command, std::string(R"({"meta":)") + meta + "}"), envelope_error(error)) << meta;
    }
  }
}

// The whole road through the real program: one vardik-invoke process, one line a call.
TEST(IndexCommands, EndToEndThroughVardikInvoke) {
  TempDir ws;
  const std::string path = Json(ws.path().string()).dump();
  // Its updated time is earlier than its created time on purpose. By creation this note is the
  // newer one, but by update n-1 is, which tells the two sort orders apart in the call with limit
  // 1.
  const std::string second =
      R"({"id":"n-2","title":"Docker 清理","file_path":"docker/prune.md","tags":["git","docker"],"verified":true,)"
      R"("favorite":false,"created":"2024-02-01T00:00:00.000Z","updated":"2024-01-01T00:00:00.000Z"})";
  // Same id as the first note, with a new title, path and update time. The created value `1999` is
  // there to be ignored.
  const std::string moved =
      R"({"id":"n-1","title":"Git log graph","file_path":"git/graph.md","tags":["git"],"verified":false,)"
      R"("favorite":false,"created":"1999","updated":"2024-03-01T00:00:00.000Z"})";
  const std::string input = std::string() +
      R"({"cmd":"get_all_tags","args":{}})" "\n"
      R"({"cmd":"init_db","args":{"workspacePath":)" + path + "}}\n" +
      R"({"cmd":"add_note_to_db","args":{"meta":)" + kNote + "}}\n" +
      R"({"cmd":"add_note_to_db","args":{"meta":)" + second + "}}\n" +
      R"({"cmd":"get_recent_notes","args":{"limit":1}})" "\n"
      R"({"cmd":"search_notes","args":{"query":"清理"}})" "\n"
      R"({"cmd":"get_all_tags","args":{}})" "\n"
      R"({"cmd":"toggle_favorite","args":{"id":"n-2"}})" "\n"
      R"({"cmd":"get_favorite_notes","args":{}})" "\n"
      R"({"cmd":"update_note_in_db","args":{"meta":)" + moved + "}}\n" +
      R"({"cmd":"get_all_notes","args":{}})" "\n";
  const auto lines = invoke_lines(input);
  // Eleven calls, eleven answers: the indexes below follow the order of the messages above.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], R"({"ok":false,"error":"Database not initialized"})");
  EXPECT_EQ(lines[1], kNull);
  EXPECT_EQ(lines[2], kNull);
  EXPECT_EQ(lines[3], kNull);
  EXPECT_EQ(Json::parse(lines[4])["value"][0]["id"], "n-1");
  EXPECT_EQ(Json::parse(lines[5])["value"][0]["title"], "Docker 清理");
  const Json tags = Json::parse(lines[6])["value"];
  EXPECT_EQ(tags.size(), 2u);
  // Both notes carry `git` and only the second carries `docker`, hence 2 and 1. The order of the
  // tags is left open.
  for (const auto& tag : tags) EXPECT_EQ(tag["count"], tag["name"] == "git" ? 2 : 1) << tag.dump();
  EXPECT_EQ(lines[7], R"({"ok":true,"value":true})");
  // The toggle changed favorite and nothing else: updated still holds the value that was sent.
  EXPECT_EQ(lines[8],
            R"({"ok":true,"value":[{"id":"n-2","title":"Docker 清理","file_path":"docker/prune.md","platform":null,)"
            R"("category":null,"tags":["git","docker"],"risk_level":null,"verified":true,"favorite":true,)"
            R"("created":"2024-02-01T00:00:00.000Z","updated":"2024-01-01T00:00:00.000Z"}]})");
  EXPECT_EQ(lines[9], kNull);
  const Json all = Json::parse(lines[10])["value"];
  ASSERT_EQ(all.size(), 2u);
  // The update moved n-1 to 2024-03-01, so it comes first.
  EXPECT_EQ(all[0]["file_path"], "git/graph.md");
  // An update keeps the created time stored when the note was added, not the `1999` it was sent.
  EXPECT_EQ(all[0]["created"], "2024-01-01T00:00:00.000Z");
  EXPECT_TRUE(std::filesystem::exists(ws.path() / "app.db"));
}

}  // namespace
}  // namespace vardik_lib::test
