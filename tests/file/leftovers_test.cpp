// What a killed run leaves behind is removed when the workspace is opened again; only the
// program's own temporary names, only files older than the running process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "commands/file/leftovers.h"
#include "commands/file/workspace.h"
#include "support/temp_dir.h"

namespace vardik_lib::commands::file {
namespace {

namespace fs = std::filesystem;

void set_age(const fs::path& path, long seconds_ago) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds_ago;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(Leftovers, TheProgramsOwnNames) {
  const std::pair<const char*, bool> atomic[] = {
      {".a.md.tmp-0123456789abcdef", true},     {".settings.json.tmp-fedcba9876543210", true},
      {"..tmp-0123456789abcdef", false},         {".tmp-0123456789abcdef", false},
      {"a.md.tmp-0123456789abcdef", false},     {".a.md.tmp-0123456789ABCDEF", false},
      {".a.md.tmp-0123456789abcde", false},     {".a.md.tmp-0123456789abcdef0", false},
      {".a.md.tmp-0123456789abcdeg", false},    {".a.md.tmp-0123456789abcdef.md", false},
      {".a.md.partial-01234567", false},
  };
  for (const auto& [name, own] : atomic) EXPECT_EQ(is_atomic_write_leftover(name), own) << name;
  const std::pair<const char*, bool> backup[] = {
      {".backup-1.zip.partial-0123abcd", true},     {".backup-1.zip.partial-0123abcd.Ab3xYz", true},
      {".b.partial-0123abcd.abc123", true},         {"backup-1.zip.partial-0123abcd", false},
      {".backup-1.zip.partial-0123abc", false},     {".backup-1.zip.partial-0123abcd.Ab3xY", false},
      {".backup-1.zip.partial-0123abcd.Ab3xY!", false}, {".backup-1.zip.partial-0123ABCD", false},
      {".backup-1.zip", false},                     {".x.zip.tmp-0123456789abcdef", false},
  };
  for (const auto& [name, own] : backup) EXPECT_EQ(is_backup_leftover(name), own) << name;
  const std::pair<const char*, bool> restore[] = {
      {".a.md.restore-0123abcd", true},        {".settings.json.restore-89abcdef", true},
      {"a.md.restore-0123abcd", false},        {"..restore-0123abcd", false},
      {".a.md.restore-0123ABCD", false},       {".a.md.restore-0123abc", false},
      {".a.md.restore-0123abcd0", false},      {".a.md.restore-0123abcd.md", false},
      {".vardik-restore-0123abcd", false},     {".a.md.partial-0123abcd", false},
  };
  for (const auto& [name, own] : restore) EXPECT_EQ(is_restore_leftover(name), own) << name;
}

TEST(Leftovers, RemovedOnOpeningWhenOlderThanTheProcess) {
  test::TempDir dir;
  const fs::path ws = dir.path() / "ws";
  struct Entry {
    std::string path;
    long seconds_ago;  // negative: written after this process started
    bool removed;
  };
  const Entry entries[] = {
      {".settings.json.tmp-0123456789abcdef", 3600, true},
      {"notes/.a.md.tmp-0123456789abcdef", 3600, true},
      {"notes/cat/deep/.b.md.tmp-00000000ffffffff", 60, true},
      {"backups/.backup-1.zip.partial-0123abcd", 3600, true},
      {"backups/.backup-1.zip.partial-0123abcd.Ab3xYz", 3600, true},
      {"notes/.c.md.tmp-0123456789abcdef", -3600, false},   // a write still going on
      {"backups/.backup-2.zip.partial-89abcdef", -3600, false},
      {"notes/.d.md.tmp-draft", 3600, false},               // the user's, however alike
      {"notes/keep.md", 3600, false},
      {"backups/backup-1.zip", 3600, false},
      {"backups/.backup-1.zip.tmp-0123456789abcdef", 3600, false},  // not a name the backup writer uses
      {"notes/.backup-1.zip.partial-0123abcd", 3600, false},       // nor a place
      {"assets/.a.md.tmp-0123456789abcdef", 3600, false},
      {"images/.a.png.tmp-0123456789abcdef", 3600, false},
      {"../elsewhere/.a.md.tmp-0123456789abcdef", 3600, false},  // reached only through a link
      // The restore's copies, wherever a restore writes.
      {".settings.json.restore-0123abcd", 3600, true},
      {"notes/cat/.a.md.restore-0123abcd", 3600, true},
      {"images/.a.png.restore-89abcdef", 3600, true},
      {"assets/deep/.x.restore-00ff00ff", 3600, true},
      {"backups/.backup-1.zip.restore-0123abcd", 3600, true},
      {"images/.b.png.restore-89abcdef", -3600, false},  // a restore still going on
      {"images/.c.png.restore-89ABCDEF", 3600, false},
      {"images/c.png.restore-89abcdef", 3600, false},
      {"images/.c.png.restore-89abcdef.png", 3600, false},
      {"../elsewhere/.a.md.restore-0123abcd", 3600, false},
      {".vardik-restore-live/3/.a.md.restore-0123abcd", 3600, false},  // staged by a running restore
  };
  for (const Entry& e : entries) {
    test::write_file(ws / e.path, "x");
    set_age(ws / e.path, e.seconds_ago);
  }
  fs::create_directory_symlink("../../elsewhere", ws / "notes/linked");
  // A link of a leftover's name is not the writer's file.
  fs::create_symlink("keep.md", ws / "notes/.e.md.tmp-0123456789abcdef");
  set_age(ws / "notes/.e.md.tmp-0123456789abcdef", 3600);
  fs::create_symlink("../notes/keep.md", ws / "images/.d.png.restore-0123abcd");
  set_age(ws / "images/.d.png.restore-0123abcd", 3600);
  fs::create_directory_symlink("../elsewhere", ws / "linked");
  // The lock a running restore holds on its staging folder.
  const int staging = ::open((ws / ".vardik-restore-live").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(staging, 0);
  ASSERT_EQ(::flock(staging, LOCK_EX), 0);

  ASSERT_TRUE(init_workspace(ws.string()));
  ::close(staging);
  for (const Entry& e : entries) EXPECT_EQ(!fs::exists(ws / e.path), e.removed) << e.path;
  EXPECT_TRUE(fs::is_symlink(ws / "notes/.e.md.tmp-0123456789abcdef"));
  EXPECT_TRUE(fs::is_symlink(ws / "images/.d.png.restore-0123abcd"));
  EXPECT_TRUE(fs::exists(ws / "settings.json"));
}

}  // namespace
}  // namespace vardik_lib::commands::file
