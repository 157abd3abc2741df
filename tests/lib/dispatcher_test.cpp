#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "crypto/secret.h"
#include "lib/command_channel.h"
#include "lib/dispatcher.h"

namespace vardik_lib {
namespace {

// Every row of the table with a body that answers "ran", so that decoding alone is under test.
struct EchoRegistry {
  // Names are taken from the table, so a newly added command gets an echo body without a change
  // here.
  EchoRegistry() {
    for (const auto& spec : command_specs()) {
      registry.add(spec.name, [](const CommandArgs&) -> Answer { return OrderedJson("ran"); });
    }
  }
  // Folds three outcomes into one string: an empty answer means that no such command exists, a
  // failed one gives its bare error text, and a successful one its JSON. That is why success reads
  // "ran" with its quotes in the expected values.
  std::string call(const std::string& name, const std::string& args_json) {
    CallContext context{state, services};
    // The false marks a JSON payload; true would mean raw bytes.
    Payload payload{false, Json::parse(args_json)};
    auto answer = dispatch_command(registry, context, name, payload);
    if (!answer) return "<not found>";
    return *answer ? answer->value().dump() : answer->error();
  }
  // Shared by all calls on this object, so the cases of one test run against the same state and
  // services.
  AppState state;
  vardik_platform::Services services;
  CommandRegistry registry;
};

struct Case {
  const char* name;
  const char* args;
  const char* expected;
};

// Compares the full text of each reason, which names the key, the command, what was found and what
// was expected.
TEST(Dispatcher, DecodesOrAnswersTheExactReason) {
  // A wrong JSON type gives "invalid type", while the right type outside its range gives "invalid
  // value": 3000000000 is above the i32 maximum of 2147483647, and 256 is above the u8 maximum of
  // 255. The extremes -2147483648 and 18446744073709551615 are accepted, so numbers must not pass
  // through a narrower type or a double. A whole number written as 3.0 is still a floating point
  // value and is refused. For lists, the error describes the failing element, not the list.
  const Case cases[] = {
      {"read_note", R"({"workspacePath":"/w"})",
       "invalid args `filePath` for command `read_note`: command read_note missing required key filePath"},
      {"get_recent_notes", R"({"limit":"10"})",
       "invalid args `limit` for command `get_recent_notes`: invalid type: string \"10\", expected i32"},
      {"get_recent_notes", R"({"limit":3000000000})",
       "invalid args `limit` for command `get_recent_notes`: invalid value: integer `3000000000`, expected i32"},
      {"get_recent_notes", R"({"limit":-2147483648})", "\"ran\""},
      {"get_recent_notes", R"({"limit":null})",
       "invalid args `limit` for command `get_recent_notes`: invalid type: null, expected i32"},
      {"clean_old_backups", R"({"workspacePath":"/w","keepCount":-1})",
       "invalid args `keepCount` for command `clean_old_backups`: invalid value: integer `-1`, expected usize"},
      {"clean_old_backups", R"({"workspacePath":"/w","keepCount":2.5})",
       "invalid args `keepCount` for command `clean_old_backups`: invalid type: floating point `2.5`, expected usize"},
      {"clean_old_backups", R"({"workspacePath":"/w","keepCount":3.0})",
       "invalid args `keepCount` for command `clean_old_backups`: invalid type: floating point `3.0`, expected usize"},
      {"clean_old_backups", R"({"workspacePath":"/w","keepCount":18446744073709551615})", "\"ran\""},
      {"read_note", R"({"workspacePath":true,"filePath":"a.md"})",
       "invalid args `workspacePath` for command `read_note`: invalid type: boolean `true`, expected a borrowed string"},
      {"save_note", R"({"workspacePath":"/w","filePath":"a.md","content":[1]})",
       "invalid args `content` for command `save_note`: invalid type: sequence, expected a string"},
      {"save_note", R"({"workspacePath":"/w","filePath":"a.md","content":{}})",
       "invalid args `content` for command `save_note`: invalid type: map, expected a string"},
      {"save_note", R"({"workspacePath":"/w","filePath":"a.md","content":""})", "\"ran\""},
      // The digest of the text a save expects to find is optional.
      {"save_note", R"({"workspacePath":"/w","filePath":"a.md","content":"","expectedHash":null})", "\"ran\""},
      {"save_note", R"({"workspacePath":"/w","filePath":"a.md","content":"","expectedHash":"ab"})", "\"ran\""},
      {"save_note", R"({"workspacePath":"/w","filePath":"a.md","content":"","expectedHash":5})",
       "invalid args `expectedHash` for command `save_note`: invalid type: integer `5`, expected a string"},
      {"write_image_to_temp", R"({"imagePath":"/t.png","imageData":"abc"})",
       "invalid args `imageData` for command `write_image_to_temp`: invalid type: string \"abc\", expected a sequence"},
      {"write_image_to_temp", R"({"imagePath":"/t.png","imageData":[1,256]})",
       "invalid args `imageData` for command `write_image_to_temp`: invalid value: integer `256`, expected u8"},
      {"write_image_to_temp", R"({"imagePath":"/t.png","imageData":[1,-1]})",
       "invalid args `imageData` for command `write_image_to_temp`: invalid value: integer `-1`, expected u8"},
      {"write_image_to_temp", R"({"imagePath":"/t.png","imageData":[0,"x"]})",
       "invalid args `imageData` for command `write_image_to_temp`: invalid type: string \"x\", expected u8"},
      {"delete_notes_batch", R"({"workspacePath":"/w","filePaths":["a",1]})",
       "invalid args `filePaths` for command `delete_notes_batch`: invalid type: integer `1`, expected a string"},
      {"add_note_to_db", R"({"meta":"x"})",
       "invalid args `meta` for command `add_note_to_db`: invalid type: string \"x\", expected struct NoteMetadata"},
      {"read_note", R"({"workspacePath":"say \"hi\"\n","filePath":1})",
       "invalid args `filePath` for command `read_note`: invalid type: integer `1`, expected a borrowed string"},
      {"write_clipboard_text", R"({"text":"tab\t\"q\""})", "\"ran\""},
      {"write_clipboard_text", R"({"text":false})",
       "invalid args `text` for command `write_clipboard_text`: invalid type: boolean `false`, expected a string"},
      // The first failing key in decoding order is the one named.
      {"init_db", "{}", "invalid args `workspacePath` for command `init_db`: command init_db missing required key workspacePath"},
      {"export_html", "{}", "invalid args `content` for command `export_html`: command export_html missing required key content"},
      {"export_pdf_to_file", "{}",
       "invalid args `workspacePath` for command `export_pdf_to_file`: command export_pdf_to_file missing required key workspacePath"},
      {"export_pdf_file", "{}",
       "invalid args `workspacePath` for command `export_pdf_file`: command export_pdf_file missing required key workspacePath"},
      {"read_note", "[]", "invalid args `workspacePath` for command `read_note`: command read_note missing required key workspacePath"},
      // Extra members, any member order, junk on no-argument commands, a null JSON argument.
      {"read_note", R"({"filePath":"a.md","zzz":1,"app":5,"workspacePath":"/w"})", "\"ran\""},
      {"get_default_workspace", R"({"anything":[1,2],"path":null})", "\"ran\""},
      {"read_clipboard_text", "7", "\"ran\""},
      {"get_window_drag_region", "{}", "\"ran\""},
      {"save_workspace_settings", R"({"workspacePath":"/w","settings":null})", "\"ran\""},
      // Names match exactly.
      {"Read_note", R"({})", "<not found>"},
      {"read_note ", R"({})", "<not found>"},
      {"read", R"({})", "<not found>"},
      {"no_such_command", R"({})", "<not found>"},
  };
  EchoRegistry echo;
  for (const Case& c : cases) {
    EXPECT_EQ(echo.call(c.name, c.args), c.expected) << c.name << " " << c.args;
  }
}

TEST(Dispatcher, RawBytesPayloadNamesTheFirstKey) {
  EchoRegistry echo;
  CallContext context{echo.state, echo.services};
  // A bytes payload has no members to look up, so decoding stops at the command's first key with a
  // message of its own.
  auto answer = dispatch_command(echo.registry, context, "read_note", Payload{true, {}});
  // The outer check says that the command was found, the inner one that decoding its arguments
  // failed.
  ASSERT_TRUE(answer && !*answer);
  EXPECT_EQ(answer->error(),
            "invalid args `workspacePath` for command `read_note`: command read_note expected a value for key "
            "workspacePath but the IPC call used a bytes payload");
}

TEST(Dispatcher, FoundFormsOfNumbers) {
  EXPECT_EQ(found_form(Json::parse("-7")), "integer `-7`");
  // The exponent is printed with its sign, whatever form the input used.
  EXPECT_EQ(found_form(Json::parse("1e300")), "floating point `1e+300`");
  EXPECT_EQ(found_form(Json::parse("0.1")), "floating point `0.1`");
  // The escape in the JSON becomes the character's two UTF-8 bytes and is shown as such, not
  // escaped again.
  EXPECT_EQ(found_form(Json::parse("\"\\u00e9\"")), "string \"\xC3\xA9\"");
}

TEST(Dispatcher, DecodedValuesReachTheBody) {
  CommandRegistry registry;
  // The body sends back what it was given, so the test sees the decoded values and not just the
  // lack of an error.
  registry.add("write_image_to_temp", [](const CommandArgs& args) -> Answer {
    OrderedJson out;
    out["path"] = args.text("imagePath");
    out["bytes"] = args.bytes("imageData");
    return out;
  });
  AppState state;
  vardik_platform::Services services;
  CallContext context{state, services};
  // The arguments arrive in the opposite order to the one the body writes, so the path coming
  // first shows that the reply keeps the body's order. The bytes 0 and 255 are the two ends of the
  // accepted range.
  const std::string envelope = answer_message(
      registry, context, R"({"cmd":"write_image_to_temp","args":{"imageData":[0,255],"imagePath":"/t"}})");
  EXPECT_EQ(envelope, R"({"ok":true,"value":{"path":"/t","bytes":[0,255]}})");
}

TEST(CommandChannel, EnvelopesForEveryKindOfCall) {
  CommandRegistry registry;
  registry.add("read_workspace_settings", [](const CommandArgs&) -> Answer {
    // Free JSON keeps its keys in byte order at every depth.
    return OrderedJson(Json::parse(R"({"b":{"z":1,"a":2},"A":0})"));
  });
  // The quotes in the error text check that it is escaped when placed in the envelope.
  registry.add("read_note", [](const CommandArgs&) -> Answer { return fail("boom \"x\""); });
  AppState state;
  vardik_platform::Services services;
  CallContext context{state, services};
  EXPECT_EQ(answer_message(registry, context, R"({"cmd":"read_workspace_settings","args":{"workspacePath":"/w"}})"),
            R"({"ok":true,"value":{"A":0,"b":{"a":2,"z":1}}})");
  EXPECT_EQ(answer_message(registry, context, R"({"cmd":"read_note","args":{"workspacePath":"/w","filePath":"a"}})"),
            R"({"ok":false,"error":"boom \"x\""})");
  // Only two commands have a body in this registry, so any other name is answered as not found.
  EXPECT_EQ(answer_message(registry, context, R"({"cmd":"get_all_notes","args":{}})"),
            R"({"ok":false,"error":"Command get_all_notes not found"})");
  // Broken messages get an ordinary error envelope too, so the sender has one reply format to
  // read. Text that is not JSON and JSON without a command name have separate reasons.
  EXPECT_EQ(answer_message(registry, context, "not json"), R"({"ok":false,"error":"Invalid command message: not JSON"})");
  EXPECT_EQ(answer_message(registry, context, R"({"args":{}})"),
            R"({"ok":false,"error":"Invalid command message: no command name"})");
}

// The bytes a string's buffer held up to `size`, read after the string was wiped (the
// buffer stays the string's own: clearing does not give it back).
bool zeroed(const std::string& text, size_t size) {
  // Reads from data() regardless of the string's current length, so size may exceed text.size()
  // but must stay within the buffer's capacity.
  return std::all_of(text.data(), text.data() + size, [](char c) { return c == '\0'; });
}

// Whether a message is wiped depends on the command, not on its content or its outcome: a call
// refused for a missing filePath is wiped as well, while save_note is left alone even with the
// same password in it.
TEST(CommandChannel, CallsThatMayHoldAPasswordAreWipedOnceAnswered) {
  EchoRegistry echo;
  const std::string password = "correct horse battery staple, long enough to live on the heap";
  struct Row {
    const char* name;
    const char* args;  // the password is added
    bool wiped;
  };
  const Row rows[] = {
      {"lock_note", R"({"workspacePath":"/w","filePath":"a.md"})", true},
      {"unlock_note", R"({"workspacePath":"/w","filePath":"a.md"})", true},
      {"permanently_decrypt_note", R"({"workspacePath":"/w","filePath":"a.md"})", true},
      {"read_encrypted_note", R"({"workspacePath":"/w","filePath":"a.md"})", true},
      {"unlock_note", R"({"workspacePath":"/w"})", true},  // refused by the decoder
      {"save_note", R"({"workspacePath":"/w","filePath":"a.md"})", false},
  };
  for (const Row& row : rows) {
    Json args = Json::parse(row.args);
    // The password goes in under both names, so the save_note row carries it as content as well.
    args["password"] = args["content"] = password;
    std::string line = Json{{"cmd", row.name}, {"args", args}}.dump();
    // Keeps a copy because the call may clear line; its size also tells how much of the old buffer
    // has to be checked.
    const std::string sent = line;
    CallContext context{echo.state, echo.services};
    const std::string envelope = answer_and_wipe(echo.registry, context, line);
    // The reply must not repeat the password, whether the call ran or was refused.
    EXPECT_EQ(envelope.find(password), std::string::npos) << row.name;
    if (row.wiped) {
      // An empty string alone would not be enough, since clearing only sets the length and leaves
      // the characters in the buffer.
      EXPECT_TRUE(line.empty() && zeroed(line, sent.size())) << row.name;
    } else {
      EXPECT_EQ(line, sent) << row.name;
    }
  }
}

TEST(CommandChannel, WipingReachesPastTheEndOfTheText) {
  std::string moved_from = "short secret";  // kept inside the string itself, copied when moved
  const std::string taken = std::move(moved_from);
  // The capacity is read after the move, when it describes the buffer that moved_from has now and
  // that may still hold the copied characters.
  const size_t small = moved_from.capacity();
  crypto::wipe(moved_from);
  EXPECT_TRUE(zeroed(moved_from, small));

  std::string shrunk(100, 'p');
  // Cutting the length to 3 leaves the other 97 characters in the buffer, so a wipe that stopped
  // at size() would miss them.
  shrunk.resize(3);
  crypto::wipe(shrunk);
  EXPECT_TRUE(shrunk.empty() && zeroed(shrunk, 100));

  Json args = {{"password", "pw"}, {"filePath", "a.md"}};
  // Empties the password's value but keeps its key, and leaves the other members as they were.
  wipe_password(args);
  EXPECT_EQ(args, (Json{{"password", ""}, {"filePath", "a.md"}}));
}

TEST(CommandTable, RowsAreWellFormed) {
  // The argument names that table rows may use. A command with a new argument name needs that name
  // added here, which also catches a misspelled key.
  const std::set<std::string_view> keys = {
      "path",       "imagePath",  "imageData", "workspacePath", "filePath",   "app",        "query",
      "meta",       "password",   "sourceType", "sourceData",   "destPath",   "settings",   "imageDir",
      "limit",      "oldPath",    "newPath",   "backupPath",    "sourcePath", "assetPaths", "keepCount",
      "initialContent", "content", "exportPath", "filePaths",   "assetId",    "text",       "folderPath",
      "id",         "expectedHash"};
  std::set<std::string_view> names;
  for (const auto& spec : command_specs()) {
    // The insert reports false for a name already in the set, which exposes a duplicate row.
    EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
    // Names must have 7 to 24 characters, and lengths 8 and 10 are excluded, so a new command with
    // such a name fails here.
    EXPECT_GE(spec.name.size(), 7u);
    EXPECT_LE(spec.name.size(), 24u);
    EXPECT_NE(spec.name.size(), 8u);
    EXPECT_NE(spec.name.size(), 10u);
    for (const auto& param : spec.params) EXPECT_TRUE(keys.contains(param.key)) << spec.name << " " << param.key;
  }
  // Adding or removing a command changes this total, and the two checks after it pin the table's
  // first and last rows.
  EXPECT_EQ(names.size(), 55u);
  EXPECT_EQ(command_specs().front().name, "read_workspace_settings");
  EXPECT_EQ(command_specs().back().name, "rebuild_image_index");
}

// A row may lack a body, hence a range instead of an exact count. The reverse is an error: adding
// a body for a name that is not in the table throws, so a misspelled name shows up at registration
// and not at the first call.
TEST(CommandTable, EveryRegisteredBodyHasARow) {
  CommandRegistry registry;
  register_all_commands(registry);
  EXPECT_GE(registry.size(), 5u);
  EXPECT_LE(registry.size(), command_specs().size());
  EXPECT_THROW(registry.add("not_a_command", [](const CommandArgs&) -> Answer { return nullptr; }), std::logic_error);
}

}  // namespace
}  // namespace vardik_lib
