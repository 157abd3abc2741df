/*
 * Checks listing, pruning, deleting and path quoting of backups directly against the library,
 * without the program. The fixture writes small files into a temporary workspace and sets their
 * modification times by hand, because the listing order and the choice of what to prune depend on
 * those times. `names()` reads the result back through the real listing, so the pruning test
 * relies on the listing being right.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "commands/backup/backup_list.h"
#include "lib/backup/backup_files.h"
#include "support/temp_dir.h"

namespace vardik_lib::backup_commands {
namespace {

namespace fs = std::filesystem;
using commands::backup::get_backup_list;
using test::TempDir;
using test::write_file;

// Sets access and modification time alike, to the nanosecond. A failed assertion ends only this
// helper, not the calling test.
void set_mtime(const fs::path& path, time_t seconds, long nanos) {
  const timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct ListFixture : ::testing::Test {
  TempDir workspace;
  fs::path backups = workspace.path() / "backups";
  // The content is the file's own name, so the size is known: `new.zip` has 7 bytes.
  void add(const std::string& name, time_t seconds, long nanos = 0) {
    write_file(backups / name, name);
    set_mtime(backups / name, seconds, nanos);
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    const auto list = get_backup_list(workspace.path().string()).value();
    for (const auto& info : list) out.push_back(info.name);
    return out;
  }
};

// The two files share a second and differ by 42000000 ns, so `new.zip` comes first only if the
// fraction counts. It shows as `.042`, while a zero fraction is left out of the text. The bare
// `.zip` is not listed, yet a folder with the right ending is.
TEST_F(ListFixture, NewestFirstOnlyLowerCaseZip) {
  EXPECT_TRUE(get_backup_list(workspace.path().string()).value().empty());  // no backups folder
  add("old.zip", 1772352309);
  add("new.zip", 1772352309, 42000000);
  add("readme.txt", 1772352400);
  add("NAME.ZIP", 1772352400);
  add(".zip", 1772352400);
  fs::create_directories(backups / "folder.zip");
  // Creating the folder gave it the present time, which would sort it to the front.
  set_mtime(backups / "folder.zip", 1000000000, 0);

  const auto list = get_backup_list(workspace.path().string()).value();
  ASSERT_EQ(names(), (std::vector<std::string>{"new.zip", "old.zip", "folder.zip"}));
  EXPECT_EQ(commands::backup::to_json(list[0]).dump(),
            R"({"name":"new.zip","path":")" + (backups / "new.zip").string() +
                R"(","size":7,"modified":"2026-03-01T08:05:09.042+00:00"})");
  EXPECT_EQ(list[1].modified, "2026-03-01T08:05:09+00:00");
}

// The expected order is read from the folder itself, since a directory's order is unspecified. An
// unstable sort could fail here.
TEST_F(ListFixture, EqualTimesKeepTheListingOrder) {
  for (const char* name : {"a.zip", "b.zip", "c.zip", "d.zip"}) add(name, 1772352309, 5);
  std::vector<std::string> listed;
  for (const auto& item : fs::directory_iterator(backups)) listed.push_back(item.path().filename().string());
  EXPECT_EQ(names(), listed);
}

TEST_F(ListFixture, PruningKeepsTheNewest) {
  EXPECT_TRUE(clean_old_backups(workspace.path().string(), 0));  // no backups folder
  struct Case {
    uint64_t keep;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {5, {"n3.zip", "n2.zip", "n1.zip"}},
      {3, {"n3.zip", "n2.zip", "n1.zip"}},
      {1, {"n3.zip"}},
      {0, {}},
  };
  // Each round adds the three archives again, because the round before may have pruned some. A
  // count above the number of files removes nothing, and 0 removes every archive.
  for (const Case& c : cases) {
    add("n1.zip", 1000);
    add("n2.zip", 2000);
    add("n3.zip", 3000);
    write_file(backups / "notes.txt", "not an archive");
    ASSERT_TRUE(clean_old_backups(workspace.path().string(), c.keep));
    EXPECT_EQ(names(), c.left) << c.keep;
    EXPECT_TRUE(fs::exists(backups / "notes.txt"));
  }
}

TEST(BackupFiles, DirAndDeleteTexts) {
  EXPECT_EQ(get_backup_dir("/home/me/ws"), "/home/me/ws/backups");
  EXPECT_EQ(get_backup_dir("/home/me/ws/"), "/home/me/ws/backups");

  const std::pair<std::string, std::string> quoted[] = {
      {"/tmp/a.zip", R"("/tmp/a.zip")"},
      {"C:\\x\\\"q\".zip", R"("C:\\x\\\"q\".zip")"},
      {"a\nb\tc\r\x01\x7f", R"("a\nb\tc\r\u{1}\u{7f}")"},
      {"\xc2\x85 é 备份", "\"\\u{85} é 备份\""},
  };
  for (const auto& [text, form] : quoted) EXPECT_EQ(debug_quoted(text), form);

  TempDir dir;
  EXPECT_EQ(delete_backup_file((dir.path() / "gone.zip").string()).error(),
            "File not found: \"" + (dir.path() / "gone.zip").string() + "\"");
  EXPECT_EQ(delete_backup_file(dir.path().string()).error(), "Is a directory (os error 21)");
  write_file(dir.path() / "b.zip", "x");
  EXPECT_TRUE(delete_backup_file((dir.path() / "b.zip").string()));
  EXPECT_FALSE(fs::exists(dir.path() / "b.zip"));
}

}  // namespace
}  // namespace vardik_lib::backup_commands
