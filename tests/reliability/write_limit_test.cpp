// Writers that do not go through the atomic writer (the backup archive written by libzip, the
// restore's staging files, new image files, the temporary image, the index database) failed
// for real: vardik-invoke runs under a file-size limit (RLIMIT_FSIZE, SIGXFSZ ignored) so that
// a write fails with EFBIG at a chosen size, as on a full disk. Each must answer an error and
// leave no partial file and no changed file behind.
#include <gtest/gtest.h>

#include <random>

#include "reliability/reliability_support.h"

namespace vardik_lib::test {
namespace {

namespace fs = std::filesystem;

struct Limited {
  std::string what;
  std::string line;
  rlim_t limit;
};

// Answers the calls that failed.
int expect_each_fails_cleanly(const std::vector<Limited>& calls, const fs::path& root) {
  int failed = 0;
  for (const auto& call : calls) {
    const Snapshot before = snapshot_tree(root);
    InvokeProcess invoke(call.limit);
    invoke.send(call.line);
    invoke.close_input();
    const json answer = json::parse(invoke.read_line());
    invoke.wait();
    const std::string where = call.what + " under a limit of " + std::to_string(call.limit) + " bytes";
    EXPECT_EQ(answer["ok"], false) << where;
    failed += answer["ok"] == false;
    const Snapshot after = snapshot_tree(root);
    EXPECT_TRUE(after == before) << where << ": " << answer.dump().substr(0, 300);
  }
  return failed;
}

std::string incompressible(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(rng());
  return bytes;
}

class WriteLimit : public ::testing::Test {
 protected:
  TempDir dir;
  std::string root = dir.path().string();
  std::string ws = root + "/ws";
  std::string tmp = root + "/tmp";
  ScopedEnv tmpdir{"TMPDIR", tmp.c_str()};  // the restore's temporary copy lands in the tree too
  InProcess app;

  void SetUp() override {
    fs::create_directories(tmp);
    ASSERT_EQ(app.call("init_workspace", {{"workspacePath", ws}})["ok"], true);
    for (int i = 0; i < 40; ++i) write_file(ws + "/notes/n" + std::to_string(i) + ".md", std::string(3000, 'a' + i % 26));
    write_file(ws + "/images/photo.png", incompressible(200000, 1));
  }
};

TEST_F(WriteLimit, BackupArchiveIsWholeOrAbsent) {
  const std::string target = ws + "/backups/b.zip";
  ASSERT_EQ(app.call("create_backup", {{"workspacePath", ws}, {"backupPath", target}})["ok"], true);
  const auto size = fs::file_size(target);
  write_file(ws + "/notes/changed.md", "a change since the last backup");
  std::vector<Limited> calls;
  for (rlim_t limit : {rlim_t{1}, rlim_t{100}, rlim_t{4096}, rlim_t{65536}, rlim_t{size / 2}, rlim_t{size - 1}}) {
    calls.push_back({"create_backup", call_line("create_backup", {{"workspacePath", ws}, {"backupPath", target}}), limit});
  }
  const int failed = expect_each_fails_cleanly(calls, root);
  std::printf("write limits: create_backup failed cleanly %d times\n", failed);
  std::fflush(stdout);
}

TEST_F(WriteLimit, RestoreLeavesTheWorkspaceAsItWas) {
  // The archive holds a large text that compresses well, so that the archive and its
  // temporary copy fit a limit that the extracted entry does not.
  const std::string source = root + "/source";
  write_file(source + "/notes/n1.md", "restored");
  write_file(source + "/notes/big.md", std::string(400000, 'r'));
  write_file(source + "/images/photo.png", incompressible(1000, 2));
  const std::string archive = root + "/b.zip";
  ASSERT_EQ(app.call("create_backup", {{"workspacePath", source}, {"backupPath", archive}})["ok"], true);
  fs::remove_all(source);
  const auto size = fs::file_size(archive);
  ASSERT_LT(size, 100000u);
  std::vector<Limited> calls;
  for (rlim_t limit : {rlim_t{10}, rlim_t{size - 1}, rlim_t{size + 10}, rlim_t{200000}, rlim_t{399999}}) {
    calls.push_back({"restore_backup", call_line("restore_backup", {{"workspacePath", ws}, {"backupPath", archive}}), limit});
  }
  const int failed = expect_each_fails_cleanly(calls, root);
  std::printf("write limits: restore_backup failed cleanly %d times\n", failed);
  std::fflush(stdout);
}

TEST_F(WriteLimit, ImageWritersLeaveNoPartialFile) {
  const std::string source = root + "/picked.png";
  write_file(source, incompressible(50000, 3));
  fs::remove(ws + "/images/photo.png");
  std::vector<Limited> calls;
  for (rlim_t limit : {rlim_t{1}, rlim_t{4096}, rlim_t{49999}}) {
    calls.push_back({"import_image", call_line("import_image", {{"workspacePath", ws}, {"imageDir", ws + "/images"},
                                                                {"sourcePath", source}}), limit});
    json data = json::array();
    for (int i = 0; i < 50000; ++i) data.push_back(i % 251);
    calls.push_back({"write_image_to_temp",
                     call_line("write_image_to_temp", {{"imagePath", ws + "/temp-clipboard-1.png"}, {"imageData", data}}),
                     limit});
    calls.push_back({"save_note", call_line("save_note", {{"workspacePath", ws}, {"filePath", "n1.md"},
                                                          {"content", std::string(50000, 'z')}}), limit});
  }
  const int failed = expect_each_fails_cleanly(calls, root);
  std::printf("write limits: image and note writers failed cleanly %d times\n", failed);
  std::fflush(stdout);
}

// The index database under a limit: the call fails, and without the limit it opens again.
TEST_F(WriteLimit, IndexDatabaseStaysUsable) {
  for (rlim_t limit : {rlim_t{1}, rlim_t{4096}, rlim_t{20000}}) {
    InvokeProcess limited(limit);
    const json answer = limited.request("init_db", {{"workspacePath", ws}});
    EXPECT_EQ(answer["ok"], false) << limit << ": " << answer.dump();
  }
  InvokeProcess free_run;
  EXPECT_EQ(free_run.request("init_db", {{"workspacePath", ws}})["ok"], true);
  EXPECT_EQ(free_run.request("get_all_notes", json::object())["ok"], true);
}

}  // namespace
}  // namespace vardik_lib::test
