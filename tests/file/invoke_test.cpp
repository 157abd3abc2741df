// The workspace and note commands end to end through vardik-invoke.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "support/process.h"

namespace vardik_lib::test {
namespace {

// Drives the workspace, note and path-opening commands through the vardik-invoke program. Each
// request is one line of JSON on standard input, and dump() escapes line breaks inside strings, so
// a note's text cannot split a request. The answers come back one per line in the same order and
// are compared as exact text. Calls within a batch share the files on disk, so later ones depend
// on what earlier ones did.
std::string call(const std::string& cmd, const nlohmann::json& args) {
  return nlohmann::json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
}

TEST(InvokeFile, WorkspaceAndNotes) {
  TempDir dir;
  const std::string ws = (dir.path() / "ws").string();
  const std::string out = (dir.path() / "out.md").string();
  std::string input;
  input += call("init_workspace", {{"workspacePath", ws}});
  input += call("save_workspace_settings",
                {{"workspacePath", ws}, {"settings", {{"theme", "t"}, {"language", "en"}, {"autoSaveInterval", 5}}}});
  input += call("read_workspace_settings", {{"workspacePath", ws}});
  // Note paths are relative to the notes folder of the workspace, and the missing folder cat is
  // created along the way.
  input += call("create_note", {{"workspacePath", ws}, {"filePath", "cat/a.md"}, {"initialContent", "---\nid: 1\n---\nA"}});
  input += call("create_folder", {{"workspacePath", ws}, {"folderPath", "empty"}});
  input += call("rename_note", {{"workspacePath", ws}, {"oldPath", "cat/a.md"}, {"newPath", "cat/b.md"}});
  // The expected tree shows the renamed note with its .md ending removed from the name but kept in
  // the path, and the empty folder listed too.
  input += call("get_file_tree", {{"workspacePath", ws}});
  input += call("read_note", {{"workspacePath", ws}, {"filePath", "cat/b.md"}});
  // Saving replaces the whole file, front matter included, which is why the export below contains
  // only "B".
  input += call("save_note", {{"workspacePath", ws}, {"filePath", "cat/b.md"}, {"content", "B"}});
  input += call("export_markdown", {{"workspacePath", ws}, {"filePath", "cat/b.md"}, {"exportPath", out}});
  // Stepping out of the notes folder is refused, although settings.json does exist there.
  input += call("read_note", {{"workspacePath", ws}, {"filePath", "../settings.json"}});
  input += call("delete_note", {{"workspacePath", ws}, {"filePath", "cat/absent.md"}});
  // Paths are handled in order. Deleting cat also removes cat/b.md, so the third entry fails: two
  // successes, one failed path, and the batch as a whole still answers ok.
  input += call("delete_notes_batch", {{"workspacePath", ws}, {"filePaths", {"empty", "cat", "cat/b.md"}}});
  input += call("get_file_tree", {{"workspacePath", ws}});
  input += call("ensure_image_dir", {{"imagePath", ws + "/images"}});
  input += call("get_default_image_dir", nlohmann::json::object());
  // HOME points into the temporary folder, which fixes the answer of get_default_image_dir and
  // keeps the real home folder out of the test.
  const ProcessResult run = run_process(VARDIK_INVOKE_PATH, input, {"HOME=" + dir.path().string()});
  const std::vector<std::string> expected = {
      R"({"ok":true,"value":null})",
      R"({"ok":true,"value":null})",
      R"({"ok":true,"value":{"autoSaveInterval":5,"language":"en","theme":"t"}})",
      R"({"ok":true,"value":null})",
      R"({"ok":true,"value":null})",
      R"({"ok":true,"value":null})",
      R"({"ok":true,"value":[{"path":"cat","name":"cat","is_dir":true,"children":[{"path":"cat/b.md","name":"b",)"
      R"("is_dir":false,"children":[]}]},{"path":"empty","name":"empty","is_dir":true,"children":[]}]})",
      R"({"ok":true,"value":{"frontmatter":"\nid: 1\n","content":"A","raw":"---\nid: 1\n---\nA"}})",
      R"({"ok":true,"value":null})",
      R"({"ok":true,"value":null})",
      R"({"ok":false,"error":"Invalid note path: ../settings.json"})",
      R"x({"ok":false,"error":"No such file or directory (os error 2)"})x",
      R"({"ok":true,"value":{"success_count":2,"failed_paths":["cat/b.md"]}})",
      R"({"ok":true,"value":[]})",
      R"({"ok":true,"value":null})",
      R"({"ok":true,"value":")" + (dir.path() / "vardik-workspace" / "images").string() + R"("})",
  };
  EXPECT_EQ(output_lines(run.out), expected);
  // The file is indented by two spaces with its keys sorted, and ends without a newline.
  EXPECT_EQ(read_file(dir.path() / "ws" / "settings.json"),
            "{\n  \"autoSaveInterval\": 5,\n  \"language\": \"en\",\n  \"theme\": \"t\"\n}");
  EXPECT_EQ(read_file(out), "B");
  // The reason for a failed deletion goes to standard error only; the answer carries just the
  // path.
  EXPECT_NE(run.err.find("[delete_notes_batch] Failed to delete \"" + ws + "/notes/cat/b.md\": No such file"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "ws" / "images"));
}

TEST(InvokeFile, OpenPathsWithTheDesktopHelper) {
  TempDir dir;
  const auto log = dir.path() / "calls";
  write_file(dir.path() / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + log.string() + "'\necho >> '" +
                                                  log.string() + "'\n");
  ::chmod((dir.path() / "bin" / "xdg-open").c_str(), 0755);
  std::string input;
  input += call("open_path", {{"path", "/ws/notes/a b"}});
  input += call("open_path_with_selection", {{"path", "/ws/backups/x y.zip"}});
  // No session bus: selection falls back to opening the folder that holds the item.
  const auto lines = invoke_lines(input, {"PATH=" + (dir.path() / "bin").string() + ":/usr/bin:/bin",
                                          "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", "DISPLAY"});
  EXPECT_EQ(lines, (std::vector<std::string>{R"({"ok":true,"value":null})", R"({"ok":true,"value":null})"}));
  // The helpers may still be running after vardik-invoke has answered, so both lines are awaited
  // for up to five seconds.
  for (int i = 0; i < 500 && output_lines(read_file(log)).size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> sorted = output_lines(read_file(log));
  std::sort(sorted.begin(), sorted.end());  // the two helpers run independently
  EXPECT_EQ(sorted, (std::vector<std::string>{"/ws/backups|", "/ws/notes/a b|"}));

  const auto missing = invoke_lines(call("open_path", {{"path", "/x"}}), {"PATH=" + (dir.path() / "none").string()});
  // PATH names a folder that does not exist, so the helper cannot be found and the error reaches
  // the caller. The x in the raw string delimiter is needed because the text itself contains a
  // parenthesis followed by a quote.
  EXPECT_EQ(missing, (std::vector<std::string>{R"x({"ok":false,"error":"No such file or directory (os error 2)"})x"}));
}

}  // namespace
}  // namespace vardik_lib::test
