// The staging folder of an interrupted restore lies in the workspace, where anything could
// have put one: finishing it on opening carries out only moves of its own staged files to
// places inside the workspace, and no archive can plant one.
#include <gtest/gtest.h>

#include "reliability/reliability_support.h"

namespace vardik_lib::test {
namespace {

namespace fs = std::filesystem;

struct Root {
  TempDir dir;
  std::string ws = dir.path().string() + "/ws";
  std::string outside = dir.path().string() + "/outside";
  Root() {
    write_file(ws + "/notes/a.md", "note a");
    write_file(outside + "/secret.md", "secret");
  }
};

std::string moves(const std::vector<std::string>& records) {
  std::string text;
  for (const auto& record : records) text += record + '\0';
  return text;
}

TEST(RestoreRecovery, OnlyOwnStagedFilesMoveAndOnlyInsideTheWorkspace) {
  Root at;
  InProcess app;
  const std::string staging = at.ws + "/.vardik-restore-planted";
  write_file(staging + "/7", "finished move");
  write_file(staging + "/8", "escaping move");
  fs::create_symlink(at.outside + "/secret.md", staging + "/9");
  write_file(staging + "/moves", moves({"F7:notes/b.md", "F8:../outside/x.md", "F8:/tmp/abs.md",
                                        "F../outside/secret.md:notes/stolen.md", "F9:notes/link.md",
                                        "F8:.vardik-restore-other/1", "D3:notes/new-folder", "D4:../outside/made"}));
  const Snapshot outside = snapshot_tree(at.outside);

  ASSERT_EQ(app.call("init_workspace", {{"workspacePath", at.ws}})["ok"], true);
  EXPECT_EQ(read_file(at.ws + "/notes/b.md"), "finished move");
  EXPECT_TRUE(fs::is_directory(at.ws + "/notes/new-folder"));
  EXPECT_FALSE(fs::exists(at.ws + "/notes/stolen.md"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(at.ws + "/notes/link.md")));
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_FALSE(fs::exists("/tmp/abs.md"));
  EXPECT_EQ(snapshot_tree(at.outside), outside);
}

TEST(RestoreRecovery, ArchiveCannotPlantAStagingFolder) {
  Root at;
  InProcess app;
  const std::string source = at.dir.path().string() + "/source";
  write_file(source + "/notes/c.md", "restored");
  write_file(source + "/.vardik-restore-0/1", "planted");
  write_file(source + "/.vardik-restore-0/moves", moves({"F1:../outside/secret.md"}));
  const std::string archive = at.dir.path().string() + "/planted.zip";
  ASSERT_EQ(run_argv({"sh", "-c", "cd '" + source + "' && zip -qr '" + archive + "' notes .vardik-restore-0"}, "").exit_code,
            0);
  const Snapshot outside = snapshot_tree(at.outside);

  ASSERT_EQ(app.call("restore_backup", {{"workspacePath", at.ws}, {"backupPath", archive}})["ok"], true);
  EXPECT_EQ(read_file(at.ws + "/notes/c.md"), "restored");
  EXPECT_FALSE(fs::exists(at.ws + "/.vardik-restore-0"));
  ASSERT_EQ(app.call("init_workspace", {{"workspacePath", at.ws}})["ok"], true);
  EXPECT_EQ(snapshot_tree(at.outside), outside);
}

}  // namespace
}  // namespace vardik_lib::test
