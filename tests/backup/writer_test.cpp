/*
 * Builds backup archives from small workspaces and judges them from outside, by reading them back
 * with zipinfo, unzip, 7-Zip or restore_backup instead of trusting the code that wrote them. Tests
 * on the fixture start with a fresh workspace inside a temporary root, add the files, links or
 * special files they need, then call create_backup and compare the entry names, file contents or
 * error text. One test puts a recording writer behind add_dir_to_zip, to change the disk between
 * the walk and the read. The last one checks the DOS time conversion alone. The command line tools
 * must be on the PATH.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>

#include "commands/backup/add_dir_to_zip.h"
#include "commands/backup/entry_options.h"
#include "lib/backup/create_backup.h"
#include "lib/backup/restore_backup.h"
#include "lib/backup/zip_archive.h"
#include "lib/own_workspace_file.h"
#include "support/temp_dir.h"

namespace vardik_lib::backup_commands {
namespace {

namespace fs = std::filesystem;
using commands::backup::dos_date_time_utc;
using test::read_file;
using test::TempDir;
using test::write_file;

// The status is in the form pclose returns, so 0 means the command ran and exited with 0. It stays
// at -1 when the pipe could not be opened.
struct Shell {
  int status = -1;
  std::string out;
};

// Reads the pipe to its end before closing it, so the command can't stall on a full pipe and its
// whole output is kept. The output is appended by length, so zero bytes survive.
Shell shell(const std::string& command) {
  Shell result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  result.status = ::pclose(pipe);
  return result;
}

// Cuts the one-name-per-line output of zipinfo at the newlines and keeps the archive's own order.
// For "notes/\nnotes/a.md\n" the first piece is 0 to 6, the second starts at 7 and ends at 17, and
// the next start, 18, equals the size and ends the loop.
std::vector<std::string> entry_names(const fs::path& archive) {
  std::vector<std::string> names;
  const std::string out = shell("zipinfo -1 " + archive.string()).out;
  size_t start = 0;
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    names.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The order the system lists a folder in, which the archive keeps.
std::vector<std::string> listing(const fs::path& folder, const std::string& prefix) {
  std::vector<std::string> names;
  // Goes one level deep only, and names starting with a dot are listed too.
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(prefix + item.path().filename().string());
  return names;
}

// The temporary root is declared before the workspace path because members are initialised in that
// order and the path is built from it. Tests put what must lie outside the workspace directly
// under the root.
struct WriterFixture : ::testing::Test {
  TempDir root;
  fs::path workspace = root.path() / "ws";
  void SetUp() override {
    write_file(workspace / "notes/a.md", "# a\n");
    write_file(workspace / "notes/.keep", "");
    write_file(workspace / "settings.json", "{}");
    // Three names close to each other: only the exact lowercase "backups" at the top is left out,
    // while "Backups" and "backups-and-more.md" must be archived.
    write_file(workspace / "backups/old.zip", "old");
    write_file(workspace / "Backups/kept.md", "kept");
    write_file(workspace / "backups-and-more.md", "kept too");
    // An empty folder, which reaches the archive only if folders get entries of their own.
    fs::create_directories(workspace / "assets");
  }
  Result<std::string> backup_to(const fs::path& path) { return create_backup(workspace.string(), path.string()); }
};

// The archive is written into the very folder being walked, over an existing file, so the walk
// could meet its own output. Names are compared as an ordered list, not as a set.
TEST_F(WriterFixture, EntriesFollowTheWalkAndLeaveOutBackupsAndTheArchive) {
  const fs::path archive = workspace / "root.zip";
  write_file(archive, "an older archive at the same path");
  ASSERT_EQ(backup_to(archive).value(), archive.string());

  // Builds the expected list from the disk: a folder's own entry with a trailing slash, then its
  // contents, before the next item at the top. One inner level is enough because no folder in this
  // fixture holds another.
  std::vector<std::string> expected;
  for (const auto& item : fs::directory_iterator(workspace)) {
    const std::string name = item.path().filename().string();
    if (name == "backups" || name == "root.zip") continue;
    if (item.is_directory()) {
      expected.push_back(name + "/");
      for (const auto& inner : listing(item.path(), name + "/")) expected.push_back(inner);
    } else {
      expected.push_back(name);
    }
  }
  EXPECT_EQ(entry_names(archive), expected);
  // Checks that no working file with this mark in its name is left in the workspace after a
  // successful backup.
  for (const auto& name : test::list_names(workspace)) EXPECT_FALSE(name.find(".partial-") != std::string::npos);

  // A file named backups at the top is left out just as the folder is.
  TempDir flat;
  write_file(flat.path() / "backups", "not a folder");
  write_file(flat.path() / "b.md", "b");
  ASSERT_TRUE(create_backup(flat.path().string(), (root.path() / "flat.zip").string()));
  EXPECT_EQ(entry_names(root.path() / "flat.zip"), (std::vector<std::string>{"b.md"}));
}

TEST_F(WriterFixture, EntryModesTimesAndMethodsAndOtherToolsAgree) {
  const fs::path archive = workspace / "backups/b.zip";
  // The clock is read on both sides of the backup, so the stamp can be checked against a range
  // without knowing the exact second.
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(backup_to(archive));
  const std::time_t after = std::time(nullptr);

  const std::string info = shell("zipinfo -v " + archive.string()).out;
  // Captures the method, the time and the octal mode of an entry. The lazy gaps stop at the
  // nearest following label, which keeps the three captures within the same entry.
  const std::regex entry(
      R"(compression method:\s+(\S+)[\s\S]*?file last modified on \(DOS date/time\):\s+(.+)\n[\s\S]*?Unix file attributes \((\d+) octal\))");
  // Sets fold equal values together, so two members here mean that just two pairs occur in the
  // whole archive: folders stored with 040755 and files deflated with 100755.
  std::set<std::string> methods_by_mode, stamps;
  for (auto it = std::sregex_iterator(info.begin(), info.end(), entry); it != std::sregex_iterator(); ++it) {
    methods_by_mode.insert((*it)[3].str() + " " + (*it)[1].str());
    stamps.insert((*it)[2].str());
  }
  EXPECT_EQ(methods_by_mode, (std::set<std::string>{"040755 none", "100755 deflated"}));
  ASSERT_EQ(stamps.size(), 1u) << info;  // one time for every entry
  // The stamp is UTC calendar time with two-second steps.
  std::set<std::string> allowed;
  for (std::time_t t = before - 2; t <= after; ++t) {
    std::tm parts{};
    gmtime_r(&t, &parts);
    // Seconds are rounded down to even as the format stores them: 08:05:09 becomes 08:05:08.
    parts.tm_sec -= parts.tm_sec % 2;
    char text[64];
    std::strftime(text, sizeof text, "%Y %b %d %H:%M:%S", &parts);
    allowed.insert(text);
  }
  EXPECT_TRUE(allowed.count(*stamps.begin())) << *stamps.begin();
  // The origin system recorded in an entry tells other tools how to read its attributes; Unix
  // modes would not be applied to an MS-DOS entry.
  EXPECT_EQ(info.find("file system or operating system of origin:      MS-DOS"), std::string::npos);

  EXPECT_EQ(shell("unzip -tq " + archive.string()).status, 0);
  // Tries 7z and turns to 7zz if 7z is absent or its test fails. The status is that of the last
  // command run.
  const Shell seven = shell("command -v 7z >/dev/null && 7z t " + archive.string() + " || 7zz t " + archive.string());
  EXPECT_EQ(seven.status, 0) << seven.out;
}

TEST_F(WriterFixture, RoundTripThroughRestore) {
  // Since 251 is prime and doesn't divide 7919, the bytes run through all values from 0 to 250
  // before repeating: 0, 138, 25 and so on. Zero bytes and bytes above 127 are thus covered, and
  // the size takes the data past small buffers.
  std::string big;
  for (int i = 0; i < 200000; ++i) big += static_cast<char>((i * 7919) % 251);
  write_file(workspace / "images/p.png", big);
  const fs::path archive = workspace / "backups/b.zip";
  ASSERT_TRUE(backup_to(archive));
  TempDir other;
  ASSERT_TRUE(restore_backup(other.path().string(), archive.string()));
  EXPECT_EQ(read_file(other.path() / "images/p.png"), big);
  EXPECT_EQ(read_file(other.path() / "Backups/kept.md"), "kept");
  EXPECT_EQ(read_file(other.path() / "notes/.keep"), "");
  // The folder was left out of the archive, so restoring into an empty place must not bring it
  // into being.
  EXPECT_FALSE(fs::exists(other.path() / "backups"));
}

TEST_F(WriterFixture, FailuresLeaveNoArchiveAndKeepTheEarlierOne) {
  const fs::path archive = workspace / "backups/b.zip";
  write_file(archive, "earlier backup");
  // Sparse: no disk space taken.
  write_file(workspace / "notes/huge.bin", "");
  // The size is slightly below 2^32 (4294967296) and still has to be refused, so the limit on
  // input lies under a full 4 GiB. The file must exist before it can be resized.
  fs::resize_file(workspace / "notes/huge.bin", 4293656964ull);
  struct Case {
    fs::path path;
    std::string error;
  };
  // The huge file is present in all three cases, so the last two also show that a bad destination
  // is reported in preference to the oversized file.
  const Case cases[] = {
      {archive, "File too large for a backup archive (over 4 GiB): notes/huge.bin"},
      {root.path() / "missing/b.zip", "No such file or directory (os error 2)"},
      {workspace / "notes", "Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    auto result = backup_to(c.path);
    ASSERT_FALSE(result) << c.path;
    EXPECT_EQ(result.error(), c.error) << c.path;
  }
  // After all failures the earlier backup is untouched, no working file lies beside it, and the
  // missing parent folder was not created.
  EXPECT_EQ(read_file(archive), "earlier backup");
  EXPECT_EQ(test::list_names(workspace / "backups"), (std::vector<std::string>{"b.zip", "old.zip"}));
  EXPECT_FALSE(fs::exists(root.path() / "missing"));
}

TEST_F(WriterFixture, EmptyWorkspaceGivesAnEmptyArchiveAndLinkLoopsAreCut) {
  TempDir empty;
  const fs::path archive = root.path() / "empty.zip";
  ASSERT_TRUE(create_backup(empty.path().string(), archive.string()));
  // An archive with no entries is just the 22-byte end record: its 4-byte signature, then 18 zero
  // bytes for counts, sizes, offset and comment length.
  EXPECT_EQ(read_file(archive), std::string("PK\x05\x06", 4) + std::string(18, '\0'));

  // The target is relative to notes, so it leads to the workspace itself; following it would nest
  // notes/loop/notes/loop again and again.
  fs::create_directory_symlink("..", workspace / "notes/loop");
  const fs::path looped = root.path() / "loop.zip";
  ASSERT_TRUE(backup_to(looped));
  const auto names = entry_names(looped);
  EXPECT_EQ(std::count(names.begin(), names.end(), "notes/a.md"), 1);
}

TEST_F(WriterFixture, SpecialFilesArePassedOver) {
  // Reading any of these would block or never end.
  ASSERT_EQ(::mkfifo((workspace / "notes/b-pipe.md").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", workspace / "notes/zero.md");
  fs::create_symlink("/dev/null", workspace / "notes/null.md");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (workspace / "notes/s.sock").string();
  // The address field has a small fixed size. Strictly less leaves room for the terminating zero,
  // which comes from the zeroed struct because copy doesn't add one.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  // Binding is what creates the socket file on disk, so it has to come before the backup.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const fs::path archive = root.path() / "special.zip";
  ASSERT_TRUE(backup_to(archive));
  ::close(sock);
  const auto names = entry_names(archive);
  const std::set<std::string> listed(names.begin(), names.end());
  EXPECT_TRUE(listed.contains("notes/a.md"));
  for (const char* name : {"notes/b-pipe.md", "notes/zero.md", "notes/null.md", "notes/s.sock"}) {
    EXPECT_FALSE(listed.contains(name)) << name;
  }
  EXPECT_EQ(shell("unzip -tq " + archive.string()).status, 0);
}

// No link is followed but the notes folder itself: what one leads to inside is archived
// where it lies, what lies outside never.
TEST_F(WriterFixture, LinksAreLeftOutButTheNotesFolder) {
  // Lies beside the workspace, not in it, so whatever turns up from here got in through a link.
  const fs::path outside = root.path() / "outside";
  write_file(outside / "secret.md", "secret");
  write_file(workspace / "notes/sub/s.md", "s");
  // Covers links to a file and a folder outside, one at the top level, a file and a folder inside,
  // and a target that doesn't exist.
  fs::create_symlink(outside / "secret.md", workspace / "notes/out.md");
  fs::create_directory_symlink(outside, workspace / "notes/out");
  fs::create_directory_symlink(outside, workspace / "top-out");
  fs::create_symlink("a.md", workspace / "notes/alias.md");
  fs::create_directory_symlink("sub", workspace / "notes/in");
  fs::create_symlink(workspace / "gone.md", workspace / "notes/dangling.md");
  const fs::path archive = root.path() / "links.zip";
  ASSERT_TRUE(backup_to(archive));
  const auto names = entry_names(archive);
  const std::set<std::string> listed(names.begin(), names.end());
  for (const char* name : {"notes/a.md", "notes/sub/", "notes/sub/s.md"}) EXPECT_TRUE(listed.contains(name)) << name;
  for (const std::string& name : names) {
    // Compares prefixes so that entries beneath a followed folder are caught as well: "notes/out"
    // covers notes/out.md, notes/out/ and notes/out/secret.md.
    for (const char* left_out : {"notes/out", "top-out", "notes/alias.md", "notes/in", "notes/dangling.md"}) {
      EXPECT_FALSE(name.starts_with(left_out)) << name;
    }
  }
  // Entry names lie uncompressed in a zip, so a search of the raw bytes finds secret.md under
  // whatever path it was stored.
  EXPECT_EQ(read_file(archive).find("secret"), std::string::npos);

  // The notes folder may live elsewhere, as the tree takes it.
  const fs::path moved = root.path() / "notes-elsewhere";
  fs::rename(workspace / "notes", moved);
  fs::create_directory_symlink(moved, workspace / "notes");
  const fs::path linked = root.path() / "linked.zip";
  ASSERT_TRUE(backup_to(linked));
  const auto linked_names = entry_names(linked);
  // Compared as sets, since the moved folder need not be listed in the same order. The relative
  // links inside it still resolve, and are still left out.
  EXPECT_EQ(std::set<std::string>(linked_names.begin(), linked_names.end()), listed);

  // One leading back to the workspace ends the walk there.
  fs::remove(workspace / "notes");
  fs::create_directory_symlink(".", workspace / "notes");
  const fs::path looped = root.path() / "looped.zip";
  ASSERT_TRUE(backup_to(looped));
  const auto looped_names = entry_names(looped);
  EXPECT_EQ(std::count(looped_names.begin(), looped_names.end(), "settings.json"), 1);
  EXPECT_EQ(std::count(looped_names.begin(), looped_names.end(), "notes/"), 0);
}

// What the walk saw may be replaced by a link before the archive reads it: a file is then
// opened where it still lies inside, or not at all.
TEST_F(WriterFixture, FilesAreOpenedOnlyWhereTheyStillLieInside) {
  // Stands in for the real writer and keeps each opener without calling it, which gives the test a
  // moment between the walk and the reading. The openers run after add_dir_to_zip has returned, so
  // they can't depend on anything local to it.
  struct Recorder final : ZipWriter {
    std::vector<std::pair<std::string, FileOpener>> files;
    Status add_folder(const std::string&, const commands::backup::EntryOptions&) override { return {}; }
    Status add_file(const std::string& name, FileOpener open, uint64_t, const commands::backup::EntryOptions&) override {
      files.emplace_back(name, std::move(open));
      return {};
    }
    uint64_t entry_count() const override { return files.size(); }
    Status close() override { return {}; }
  };
  const fs::path outside = root.path() / "outside";
  write_file(outside / "s.md", "outside");
  const fs::path file = workspace / "notes/sub/s.md";
  struct Swap {
    const char* what;
    fs::path replaced;  // by a link to the same name in `outside`
    std::string error;
  };
  const Swap swaps[] = {
      {"the file", file, "Too many levels of symbolic links (os error 40)"},
      {"its folder", file.parent_path(), outside_link_text(LinkUse::Read, file, outside / "s.md")},
  };
  for (const Swap& swap : swaps) {
    SCOPED_TRACE(swap.what);
    // Each round starts from a real folder and file. Removal deletes a link left by the round
    // before, not what it points to.
    fs::remove_all(file.parent_path());
    write_file(file, "s");
    Recorder recorder;
    ASSERT_TRUE(commands::backup::add_dir_to_zip(recorder, workspace, workspace, {},
                                                 commands::backup::backup_entry_options(0)));
    const auto found = std::find_if(recorder.files.begin(), recorder.files.end(),
                                    [](const auto& entry) { return entry.first == "notes/sub/s.md"; });
    ASSERT_NE(found, recorder.files.end());
    ASSERT_TRUE(found->second());  // as the walk left it

    fs::remove_all(swap.replaced);
    // The outside folder holds a file of the same name, so the path still resolves after the swap.
    // A refusal therefore comes from the link, not from a missing file.
    fs::create_symlink(swap.replaced == file ? outside / "s.md" : outside, swap.replaced);
    auto opened = found->second();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), swap.error);
  }
}

// The time packs hour, minute and half the seconds; the date packs years since 1980, month and
// day. For 08:05:09 the seconds field is 9 / 2 = 4. The seven year bits end at 2107, and times
// outside the range give midnight on 1980-01-01, which is date 33 and time 0.
TEST(DosTime, UtcCalendarTimeWithinTheDosRange) {
  struct Case {
    std::time_t when;
    uint16_t time, date;
  };
  const Case cases[] = {
      {1772352309, (8 << 11) | (5 << 5) | 4, ((2026 - 1980) << 9) | (3 << 5) | 1},  // 2026-03-01 08:05:09 UTC
      {315532800, 0, (1 << 5) | 1},                                                // 1980-01-01 00:00:00
      {315532799, 0, (1 << 5) | 1},                                                // before 1980
      {4354819200, 0, (1 << 5) | 1},                                               // 2108
  };
  for (const Case& c : cases) {
    const auto stamp = dos_date_time_utc(c.when);
    EXPECT_EQ(stamp.time, c.time) << c.when;
    EXPECT_EQ(stamp.date, c.date) << c.when;
  }
}

}  // namespace
}  // namespace vardik_lib::backup_commands
