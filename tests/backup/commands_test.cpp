// The six backup commands end to end through vardik-invoke.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/process.h"

namespace vardik_lib {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// One request as vardik-invoke reads it: compact JSON on a single line. `dump()` without an indent
// escapes line breaks inside strings, so the newline added here is the only one.
std::string call(const std::string& cmd, const nlohmann::json& args) {
  return nlohmann::json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
}

// Follows one workspace through two runs of the program. Each step relies on what the steps before
// it left on disk, so the requests can't be reordered.
TEST(BackupCommands, CreateListRestorePruneDelete) {
  TempDir dir;
  const std::string ws = (dir.path() / "ws").string();
  const std::string first = ws + "/backups/backup-2026-03-01T08-05-09-042Z.zip";
  const std::string second = ws + "/backups/backup-2026-03-01T08-05-10-042Z.zip";
  write_file(dir.path() / "ws/notes/a.md", "original");
  write_file(dir.path() / "ws/settings.json", "{}");
  fs::create_directories(dir.path() / "ws/backups");

  // The first backup has a run of its own, so that the notes can be changed between the backup and
  // the restore.
  const auto created = test::invoke_lines(call("create_backup", {{"workspacePath", ws}, {"backupPath", first}}));
  ASSERT_EQ(created, std::vector<std::string>{nlohmann::json({{"ok", true}, {"value", first}}).dump()});
  write_file(dir.path() / "ws/notes/a.md", "changed");
  write_file(dir.path() / "ws/notes/b.md", "only here");

  // Answers come back in request order and are checked by index. Pruning to one archive removes
  // `first`, which is why the later request to delete it answers "File not found". The last
  // request fails while its arguments are decoded, as -1 is no unsigned count.
  const std::string input = call("get_backup_dir", {{"workspacePath", ws}}) +
                            call("restore_backup", {{"workspacePath", ws}, {"backupPath", first}}) +
                            call("create_backup", {{"workspacePath", ws}, {"backupPath", second}}) +
                            call("clean_old_backups", {{"workspacePath", ws}, {"keepCount", 1}}) +
                            call("get_backup_list", {{"workspacePath", ws}}) +
                            call("delete_backup_file", {{"filePath", first}}) +
                            call("clean_old_backups", {{"workspacePath", ws}, {"keepCount", -1}});
  const auto lines = test::invoke_lines(input);
  ASSERT_EQ(lines.size(), 7u);
  const auto answer = [&](size_t i) { return nlohmann::json::parse(lines[i]); };
  EXPECT_EQ(answer(0), nlohmann::json({{"ok", true}, {"value", ws + "/backups"}}));
  // Compared as raw text, which also pins the key order and the explicit null of a command without
  // a value.
  EXPECT_EQ(lines[1], R"({"ok":true,"value":null})");
  EXPECT_EQ(answer(2), nlohmann::json({{"ok", true}, {"value", second}}));
  EXPECT_EQ(lines[3], R"({"ok":true,"value":null})");
  const auto list = answer(4)["value"];
  ASSERT_EQ(list.size(), 1u) << lines[4];
  EXPECT_EQ(list[0]["name"], "backup-2026-03-01T08-05-10-042Z.zip");
  EXPECT_EQ(list[0]["path"], second);
  EXPECT_EQ(answer(5), nlohmann::json({{"ok", false}, {"error", "File not found: \"" + first + "\""}}));
  EXPECT_EQ(lines[6], R"({"ok":false,"error":"invalid args `keepCount` for command `clean_old_backups`: )"
                      R"(invalid value: integer `-1`, expected usize"})");

  // The restore brings back the archived text but leaves a note that the archive does not hold.
  EXPECT_EQ(read_file(dir.path() / "ws/notes/a.md"), "original");
  EXPECT_EQ(read_file(dir.path() / "ws/notes/b.md"), "only here");
}

}  // namespace
}  // namespace vardik_lib
