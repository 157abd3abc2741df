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

// Each name is the temporary of one writer at most.
TEST(Leftovers, TheProgramsOwnNames) {
  enum Writer { None, Atomic, Backup, Restore };
  const std::pair<const char*, Writer> names[] = {
      {".a.md.tmp-0123456789abcdef", Atomic},           {".settings.json.tmp-fedcba9876543210", Atomic},
      {"..tmp-0123456789abcdef", None},                 {".tmp-0123456789abcdef", None},
      {"a.md.tmp-0123456789abcdef", None},              {".a.md.tmp-0123456789ABCDEF", None},
      {".a.md.tmp-0123456789abcde", None},              {".a.md.tmp-0123456789abcdef0", None},
      {".a.md.tmp-0123456789abcdeg", None},             {".a.md.tmp-0123456789abcdef.md", None},
      {".a.md.partial-01234567", Backup},               {".x.zip.tmp-0123456789abcdef", Atomic},
      {".backup-1.zip.partial-0123abcd", Backup},       {".backup-1.zip.partial-0123abcd.Ab3xYz", Backup},
      {".b.partial-0123abcd.abc123", Backup},           {"backup-1.zip.partial-0123abcd", None},
      {".backup-1.zip.partial-0123abc", None},          {".backup-1.zip.partial-0123abcd.Ab3xY", None},
      {".backup-1.zip.partial-0123abcd.Ab3xY!", None},  {".backup-1.zip.partial-0123ABCD", None},
      {".backup-1.zip", None},                          {".a.md.restore-0123abcd", Restore},
      {".settings.json.restore-89abcdef", Restore},     {"a.md.restore-0123abcd", None},
      {"..restore-0123abcd", None},                     {".a.md.restore-0123ABCD", None},
      {".a.md.restore-0123abc", None},                  {".a.md.restore-0123abcd0", None},
      {".a.md.restore-0123abcd.md", None},              {".vardik-restore-0123abcd", None},
  };
  for (const auto& [name, writer] : names) {
    EXPECT_EQ(is_atomic_write_leftover(name), writer == Atomic) << name;
    EXPECT_EQ(is_backup_leftover(name), writer == Backup) << name;
    EXPECT_EQ(is_restore_leftover(name), writer == Restore) << name;
  }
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
