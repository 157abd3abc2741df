// Every command that replaces a file through the atomic writer, failed at each of its writes,
// fsyncs and renames in turn: it must answer the error and leave the tree exactly as it was.
#include <gtest/gtest.h>

#include <functional>

#include "lib/atomic_file.h"
#include "lib/base64.h"
#include "reliability/reliability_support.h"

namespace vardik_lib::test {
namespace {

// The body of a/n.md at the start of each round. Since snapshots hold file contents, a single
// changed byte in it shows up as a difference.
const std::string kOldNote = "---\nid: n1\ntitle: Old\n---\n\nold body\n";

// One command to be failed. `name` labels failure messages and is separate from `command` because
// create_note appears twice, once over an existing note and once for a new one.
struct WriterCase {
  std::string name;
  std::string command;
  // Arguments for the workspace root `ws`; the tree below `ws` is compared whole.
  std::function<json(const std::string& ws)> args;
  // Optional preparation, skipped when null. It runs before the snapshot and before faults are
  // armed, so its own writes succeed and belong to the state that must survive.
  std::function<void(const std::string& ws, InProcess& app)> setup = nullptr;
};

// Puts old content at the paths most cases overwrite, so a lost, emptied or half-replaced target
// is noticed. Directories are snapshot entries too, so one that a failed command left behind would
// also count as a change.
void base_workspace(const std::string& ws) {
  write_file(ws + "/notes/a/n.md", kOldNote);
  write_file(ws + "/settings.json", "{\n  \"theme\": \"light\"\n}");
  write_file(ws + "/out/old.html", "old export");
  write_file(ws + "/out/old.pdf", "old pdf");
  write_file(ws + "/out/old.md", "old markdown");
  write_file(ws + "/out/old.png", "old image");
  std::filesystem::create_directories(ws + "/assets");
  std::filesystem::create_directories(ws + "/backups");
}

const std::string kHtml = "<h1>Title</h1><p>Some <mark>text</mark></p><pre><code>ls -la</code></pre>";

std::vector<WriterCase> writer_cases() {
  return {
      {"save_note", "save_note",
       [](const std::string& ws) { return json{{"workspacePath", ws}, {"filePath", "a/n.md"}, {"content", "new"}}; }},
      {"create_note_over_existing", "create_note",
       [](const std::string& ws) {
         return json{{"workspacePath", ws}, {"filePath", "a/n.md"}, {"initialContent", "fresh"}};
       }},
      {"create_note_new", "create_note",
       [](const std::string& ws) {
         // Nothing exists at this path beforehand, so after a failure the snapshot must have no
         // entry for it, not even an empty file.
         return json{{"workspacePath", ws}, {"filePath", "a/new.md"}, {"initialContent", "fresh"}};
       }},
      {"save_workspace_settings", "save_workspace_settings",
       [](const std::string& ws) { return json{{"workspacePath", ws}, {"settings", {{"theme", "dark"}}}}; }},
      {"init_workspace_default_settings", "init_workspace", [](const std::string& ws) { return json{{"workspacePath", ws}}; },
       [](const std::string& ws, InProcess&) { std::filesystem::remove(ws + "/settings.json"); }},
      {"export_markdown", "export_markdown",
       [](const std::string& ws) {
         return json{{"workspacePath", ws}, {"filePath", "a/n.md"}, {"exportPath", ws + "/out/old.md"}};
       }},
      {"export_html", "export_html",
       [](const std::string& ws) {
         return json{{"content", kHtml}, {"workspacePath", ws}, {"exportPath", ws + "/out/old.html"}};
       }},
      {"export_pdf_to_file", "export_pdf_to_file",
       [](const std::string& ws) {
         return json{{"workspacePath", ws}, {"content", kHtml}, {"exportPath", ws + "/out/old.html"}};
       }},
      {"export_pdf_file", "export_pdf_file",
       [](const std::string& ws) {
         return json{{"workspacePath", ws}, {"content", kHtml}, {"exportPath", ws + "/out/old.pdf"}};
       }},
      {"save_image_to_file", "save_image_to_file",
       [](const std::string& ws) {
         // The hex escape ends at P, which is not a hex digit, so the payload is eight bytes: 0x89
         // followed by "PNG new".
         return json{{"sourceType", "base64"}, {"sourceData", base64::encode(std::string("\x89PNG new"))},
                     {"destPath", ws + "/out/old.png"}};
       }},
      {"lock_note", "lock_note",
       [](const std::string& ws) { return json{{"workspacePath", ws}, {"filePath", "a/n.md"}, {"password", "pw"}}; }},
      // The restore's list of moves is its commit point; failing it must leave the workspace as it was.
      {"restore_backup", "restore_backup",
       [](const std::string& ws) { return json{{"workspacePath", ws}, {"backupPath", ws + "/out/b.zip"}}; },
       [](const std::string& ws, InProcess& app) {
         // One note that replaces an existing one and one that the workspace lacks, so undoing the
         // restore means both keeping old text and leaving no added file.
         write_file(ws + "/out/src/notes/a/n.md", "restored text");
         write_file(ws + "/out/src/notes/b.md", "added note");
         ASSERT_EQ(app.call("create_backup", {{"workspacePath", ws + "/out/src"}, {"backupPath", ws + "/out/b.zip"}})["ok"],
                   true);
         std::filesystem::remove_all(ws + "/out/src");
       }},
      {"permanently_decrypt_note", "permanently_decrypt_note",
       [](const std::string& ws) { return json{{"workspacePath", ws}, {"filePath", "a/n.md"}, {"password", "pw"}}; },
       [](const std::string& ws, InProcess& app) {
         // Locks with the password that `args` passes later. The snapshot then holds the locked
         // text, which a failed decryption must leave byte for byte.
         ASSERT_EQ(app.call("lock_note", {{"workspacePath", ws}, {"filePath", "a/n.md"}, {"password", "pw"}})["ok"],
                   true);
       }},
  };
}

// The PDF export's own log in the workspace says what failed; it is meant to change.
Snapshot user_files(const std::string& ws) {
  // The comparison is on the path relative to `ws`, so only a log directly in the root is left
  // out; a file of that name in a subfolder is still compared.
  return snapshot_tree(ws, [](const std::string& relative) { return relative != "export_debug.log"; });
}

enum class Step { Write, Fsync, Rename };

// The nested conditional picks a field, not a value, and `n` is assigned to it:
// fault_at(Step::Fsync, 2) sets fail_fsync_at to 2 and leaves the other two at their defaults.
WriteFaults fault_at(Step step, int n) {
  WriteFaults faults;
  (step == Step::Write ? faults.fail_write_at : step == Step::Fsync ? faults.fail_fsync_at : faults.fail_rename_at) = n;
  return faults;
}

TEST(WriteFaults, EveryStepOfEveryWriterFailsCleanly) {
  InProcess app;
  int injected = 0;
  for (const auto& c : writer_cases()) {
    for (Step step : {Step::Write, Step::Fsync, Step::Rename}) {
      // Fail the 1st, 2nd, ... step until the command gets through without meeting the fault.
      for (int n = 1;; ++n) {
        // Stops the loop for a command that never answers ok, for instance because it fails for a
        // reason unrelated to the fault.
        ASSERT_LE(n, 16) << c.name << ": more steps than any writer makes";
        // Each attempt gets its own folder, so damage from one failure cannot carry into the next
        // snapshot.
        TempDir dir;
        const std::string ws = dir.path().string();
        base_workspace(ws);
        if (c.setup) c.setup(ws, app);
        const Snapshot before = user_files(ws);
        // Armed only around the call: the command runs in this same process, and later setups must
        // write undisturbed.
        set_write_faults(fault_at(step, n));
        const json answer = app.call(c.command, c.args(ws));
        clear_write_faults();
        // Success means `n` has passed the last step of this kind. A command with two renames
        // fails at n = 1 and 2 and gets through at n = 3; success at n = 1 would mean that no such
        // step was ever reached.
        if (answer["ok"] == true) {
          EXPECT_GT(n, 1) << c.name << ": the first step of each kind must be reached";
          break;
        }
        ++injected;
        const std::string where = c.name + " step " + std::to_string(static_cast<int>(step)) + " #" + std::to_string(n);
        // The exact text for EIO is required, so a refusal from another cause does not pass as the
        // injected fault.
        EXPECT_EQ(answer["error"], "Input/output error (os error 5)") << where;
        EXPECT_EQ(user_files(ws), before) << where;
      }
    }
  }
  std::printf("write faults injected: %d over %zu writers\n", injected, writer_cases().size());
  std::fflush(stdout);
}

}  // namespace
}  // namespace vardik_lib::test
