/*
 * Runs the restore on archives built in memory, good and broken, and checks both its error texts
 * and what is left on disk. Most tests go through `restore_bytes`, which writes the archive beside
 * the workspace and calls the public entry point; one calls `restore_entries` directly to step in
 * between reading and moving. The rule behind most cases is all or nothing: a refused restore
 * leaves the workspace as it was, which `snapshot` shows, and no leftovers in the temp folder,
 * which `expect_temp_empty` shows.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "backup/zip_fixture.h"
#include "lib/backup/entry_name.h"
#include "lib/backup/restore_backup.h"
#include "lib/backup/staged_restore.h"
#include "lib/own_workspace_file.h"
#include "lib/real_path.h"
#include "support/temp_dir.h"

namespace vardik_lib::backup_commands {
namespace {

namespace fs = std::filesystem;
using test::build_zip;
using test::entry_with;
using test::RawEntry;
using test::read_file;
using test::TempDir;
using test::write_file;

// A workspace, a place for archives, and a temp folder of its own so that leftovers show.
struct RestoreFixture : ::testing::Test {
  // Members are initialised in this order, and the paths below are built from `root`, so it has to
  // come first.
  TempDir root;
  fs::path workspace = root.path() / "ws";
  fs::path temp = root.path() / "tmp";
  // Points temporary files at the fixture's own folder. The folder itself is made only in SetUp,
  // before any restore runs.
  test::ScopedEnv tmpdir{"TMPDIR", (root.path() / "tmp").c_str()};

  void SetUp() override {
    fs::create_directories(temp);
    write_file(workspace / "notes/keep.md", "kept");
    write_file(workspace / "notes/a.md", "old a");
  }
  // Each call overwrites the same `in.zip`. It lies outside the workspace, so it never shows up in
  // a snapshot.
  Status restore_bytes(const std::string& bytes) {
    const fs::path archive = root.path() / "in.zip";
    write_file(archive, bytes);
    return restore_backup(workspace.string(), archive.string());
  }
  // Every file below the workspace with its content, to show that nothing changed.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    // The iterator does not descend into linked folders, but `is_directory` and `read_file` follow
    // links. A link therefore looks like its target here, and a test that cares about the link
    // itself has to check `is_symlink`.
    for (const auto& item : fs::recursive_directory_iterator(workspace)) {
      const std::string name = item.path().lexically_relative(workspace).generic_string();
      files[name] = item.is_directory() ? "<dir>" : read_file(item.path());
    }
    return files;
  }
  void expect_temp_empty() const { EXPECT_TRUE(test::list_names(temp).empty()); }
};

// The length is judged before the signature: three bytes of a correct start still count as a short
// file. The signature error shows the first four bytes in hex, so `Hell` gives 48, 65, 6C, 6C, and
// the prefixed archive gives its three added bytes followed by the `P` (50) of the real header.
TEST_F(RestoreFixture, FileChecksComeFirst) {
  struct Case {
    std::string bytes, error;
  };
  const Case cases[] = {
      {"", "Backup file is empty (0 bytes)"},
      {"PK\x03", "Unexpected end of file: the backup holds only 3 bytes"},
      {"Hello, world", "Not a valid ZIP file: signature mismatch (got [48, 65, 6C, 6C]). File may be corrupt."},
      // A self-extracting archive: code in front of the first header.
      {"MZ\x90" + build_zip({entry_with("x.md", 0, "x")}),
       "Not a valid ZIP file: signature mismatch (got [4D, 5A, 90, 50]). File may be corrupt."},
  };
  const auto before = snapshot();
  for (const Case& c : cases) {
    auto result = restore_bytes(c.bytes);
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(result.error(), c.error);
  }
  EXPECT_EQ(restore_backup(workspace.string(), (root.path() / "missing.zip").string()).error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(snapshot(), before);
  expect_temp_empty();
}

TEST_F(RestoreFixture, ReadsEveryMethodTheReaderAccepts) {
  std::string text;
  // The lines grow from 17 to 20 bytes, 78890 in all, so each decoder has to deliver far more than
  // a few bytes.
  for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i) + " of a note\n";
  const std::pair<uint16_t, const char*> methods[] = {{0, "store"}, {8, "deflate"}, {12, "bzip2"},
                                                      {14, "lzma"},  {93, "zstd"},  {95, "xz"}};
  for (const auto& [method, label] : methods) {
    // The label names the note, so each method writes a file of its own and can't pass on the
    // output of another.
    ASSERT_TRUE(restore_bytes(build_zip({entry_with(std::string("notes/") + label + ".md", method, text)})))
        << label;
    EXPECT_EQ(read_file(workspace / "notes" / (std::string(label) + ".md")), text) << label;
  }
  expect_temp_empty();
}

TEST_F(RestoreFixture, BadEntriesFailAndChangeNothing) {
  RawEntry bad_crc = entry_with("notes/b.md", 8, "new b");
  // Flipping one bit makes the checksum wrong whatever its value was.
  bad_crc.crc ^= 1;
  RawEntry bad_zstd_crc = entry_with("notes/z.md", 93, "zstd text");
  bad_zstd_crc.crc ^= 1;
  RawEntry bomb = entry_with("notes/big.md", 95, std::string(100000, 'x'));
  bomb.size = 10;  // inflates far beyond what it declares
  RawEntry exabyte = entry_with("notes/huge.md", 0, "tiny");
  // Declares 2^60 bytes for four bytes of data. The declared size alone has to be enough to refuse
  // it, before anything is unpacked.
  exabyte.zip64_size = 1ull << 60;
  RawEntry lzma_cut = entry_with("notes/l.md", 14, std::string(5000, 'l'));
  // Half of the compressed bytes are gone, while the declared size still promises all 5000.
  lzma_cut.data.resize(lzma_cut.data.size() / 2);
  RawEntry encrypted = entry_with("notes/e.md", 0, "secret");
  // Bit 0 of a ZIP entry's flags marks it as encrypted. The data itself is plain, so the flag
  // alone decides.
  encrypted.flags = 1;

  std::string damaged = build_zip({entry_with("notes/a.md", 0, "new a")});
  // The local header at the start stays intact, so the archive passes the first signature check
  // and fails only when its directory is read.
  damaged[damaged.find("PK\x01\x02") + 2] = 'X';  // the central directory entry's signature

  struct Case {
    std::string label, bytes, error;
  };
  // Many cases put a good entry before the bad one. A restore that wrote entries as it read them
  // would leave that one behind and fail the snapshot comparison.
  const Case cases[] = {
      {"crc in last entry", build_zip({entry_with("notes/a.md", 8, "new a"), entry_with("notes/n.md", 0, "n"), bad_crc}),
       "CRC error"},
      {"crc of a raw-decoded entry", build_zip({entry_with("notes/a.md", 0, "new a"), bad_zstd_crc}), "CRC error"},
      {"bigger than declared", build_zip({entry_with("notes/a.md", 0, "new a"), bomb}),
       "Entry does not match its declared size: notes/big.md"},
      {"more than the free space", build_zip({exabyte}), "Not enough free space to restore the backup"},
      {"cut lzma data", build_zip({lzma_cut}), "Compressed data invalid"},
      {"deflate64", build_zip({entry_with("notes/a.md", 0, "new a"), entry_with("notes/d.md", 9, "??")}),
       "Compression method not supported"},
      {"encrypted", build_zip({encrypted}), "No password provided"},
      {"damaged central directory", damaged, "Not a zip archive"},
      {"file where a folder is needed", build_zip({entry_with("notes/new.md", 0, "n"), entry_with("notes/a.md/x", 0, "x")}),
       "Not a directory (os error 20)"},
      {"folder where a file is", build_zip({entry_with("notes/new.md", 0, "n"), entry_with("notes/keep.md/", 0, "")}),
       "File exists (os error 17)"},
      {"file over a folder", build_zip({entry_with("notes", 0, "n")}), "Is a directory (os error 21)"},
  };
  const auto before = snapshot();
  for (const Case& c : cases) {
    auto result = restore_bytes(c.bytes);
    ASSERT_FALSE(result) << c.label;
    // Only the start of the message is compared, so text after the expected part does not matter.
    EXPECT_EQ(result.error().substr(0, c.error.size()), c.error) << c.label;
    EXPECT_EQ(snapshot(), before) << c.label;
  }
  expect_temp_empty();
}

// An archive without entries is valid: the restore answers success, not an error, and creates
// nothing.
TEST_F(RestoreFixture, OnlyAnEndRecordRestoresNothing) {
  const auto before = snapshot();
  EXPECT_TRUE(restore_bytes(build_zip({})));
  EXPECT_EQ(snapshot(), before);
  expect_temp_empty();
}

// `notes/a.md` occurs twice, and the later entry wins. The two names ending in a slash are
// folders; `notes/deep` has no entry of its own and is made for the file in it.
TEST_F(RestoreFixture, OverwritesAddsAndKeepsWhatTheArchiveLacks) {
  ASSERT_TRUE(restore_bytes(build_zip({entry_with("notes/", 0, ""), entry_with("notes/a.md", 8, "new a"),
                                       entry_with("images/", 0, ""), entry_with("notes/deep/c.md", 8, "c"),
                                       entry_with("notes/a.md", 0, "newest a")})));
  EXPECT_EQ(read_file(workspace / "notes/a.md"), "newest a");
  EXPECT_EQ(read_file(workspace / "notes/keep.md"), "kept");
  EXPECT_EQ(read_file(workspace / "notes/deep/c.md"), "c");
  EXPECT_TRUE(fs::is_directory(workspace / "images"));
  EXPECT_EQ(test::list_names(workspace), (std::vector<std::string>{"images", "notes"}));  // no staging left
}

// A link in the workspace that stays inside is written through, as writing into the file would;
// one that leads outside refuses the whole restore before anything is written.
TEST_F(RestoreFixture, LinksAreWrittenThroughOnlyWhereTheyStayInside) {
  const fs::path elsewhere = root.path() / "elsewhere";
  struct Case {
    const char* what;
    const char* link;  // below the workspace
    fs::path to;
    const char* entry;
    const char* written;  // below the workspace; nothing where the restore is refused
  };
  const Case cases[] = {
      {"file link inside", "notes/alias.md", "keep.md", "notes/alias.md", "notes/keep.md"},
      {"folder link inside", "notes/in", "sub", "notes/in/x.md", "notes/sub/x.md"},
      {"file link outside", "notes/linked.md", elsewhere / "real.md", "notes/linked.md", nullptr},
      {"folder link outside", "notes/out", elsewhere, "notes/out/new.md", nullptr},
      {"link outside on the way to a new folder", "images", elsewhere, "images/deep/x.png", nullptr},
  };
  // Each case gets a fresh workspace, `ws-0` to `ws-4`, by changing the fixture's member, so
  // `snapshot` and `restore_bytes` follow along. The starting notes are written again because
  // SetUp filled only `ws`.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    workspace = root.path() / ("ws-" + std::to_string(&c - cases));
    write_file(workspace / "notes/keep.md", "kept");
    write_file(workspace / "notes/a.md", "old a");
    fs::create_directories(workspace / "notes/sub");
    fs::remove_all(elsewhere);
    write_file(elsewhere / "real.md", "old real");
    // A relative target counts from the link's own folder: `notes/alias.md` to `keep.md` leads to
    // `notes/keep.md`.
    fs::create_symlink(c.to, workspace / c.link);
    const auto before = snapshot();

    // The harmless entry comes first, so a refused case also shows that nothing ahead of the
    // offending entry was written.
    auto result = restore_bytes(build_zip({entry_with("notes/a.md", 0, "new a"), entry_with(c.entry, 8, "new")}));
    // The link has to survive both outcomes; a restore that replaced it with a plain file would
    // fail here.
    EXPECT_TRUE(fs::is_symlink(workspace / c.link));
    if (c.written != nullptr) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(read_file(workspace / c.written), "new");
      EXPECT_EQ(read_file(workspace / "notes/a.md"), "new a");
    } else {
      ASSERT_FALSE(result);
      const fs::path full = workspace / c.entry;
      // The whole entry path is resolved, not just the link, so the message names the place the
      // file would have ended up.
      EXPECT_EQ(result.error(), outside_link_text(LinkUse::Write, full, *where_path_leads(full)));
      EXPECT_EQ(snapshot(), before);
    }
    // Checked for every case, since a snapshot does not descend through a folder link and would
    // miss a file written there.
    EXPECT_EQ(test::list_names(elsewhere), std::vector<std::string>{"real.md"});
    EXPECT_EQ(read_file(elsewhere / "real.md"), "old real");
    expect_temp_empty();
  }
}

// An archive's own link entries make no link: at most a plain file holding the link's text.
TEST_F(RestoreFixture, LinkEntriesOfAnArchiveMakeNoLink) {
  const fs::path outside = root.path() / "outside";
  fs::create_directories(outside);
  RawEntry link = entry_with("notes/l", 0, outside.string());
  // The upper 16 bits of the external attributes hold the Unix mode. S_IFLNK with 0777 is 0xA1FF,
  // stored as 0xA1FF0000.
  link.external = (S_IFLNK | 0777u) << 16;
  ASSERT_TRUE(restore_bytes(build_zip({link})));
  EXPECT_FALSE(fs::is_symlink(workspace / "notes/l"));
  EXPECT_EQ(read_file(workspace / "notes/l"), outside.string());

  // Cleared away so that the check after the next restore can tell whether that restore left the
  // file behind.
  fs::remove(workspace / "notes/l");
  // Had the first entry become a link, `x.md` would land in `outside`. As a plain file it can't be
  // a parent folder, so the restore fails as a whole.
  EXPECT_FALSE(restore_bytes(build_zip({link, entry_with("notes/l/x.md", 0, "x")})));
  EXPECT_FALSE(fs::exists(workspace / "notes/l"));
  EXPECT_TRUE(test::list_names(outside).empty());
}

// Names that lead out are passed over without an error, and the other entries are still restored.
// A backslash separates components just as a slash does, both in the names that climb out and in
// `notes\win\b.md`.
TEST_F(RestoreFixture, NamesThatLeaveTheWorkspaceAreSkipped) {
  ASSERT_TRUE(restore_bytes(build_zip({
      entry_with("../outside.md", 0, "x"),
      entry_with("/abs.md", 0, "x"),
      entry_with("\\abs2.md", 0, "x"),
      entry_with("C:/x.md", 0, "x"),
      entry_with("notes/../../up.md", 0, "x"),
      entry_with("notes\\..\\..\\up2.md", 0, "x"),
      entry_with("notes/../notes/a.md", 0, "inside"),
      entry_with("notes\\win\\b.md", 0, "backslashes"),
  })));
  // `notes/../../up.md` would climb to the folder above the workspace, so a file that escaped by
  // one level would show in this list.
  EXPECT_EQ(test::list_names(root.path()), (std::vector<std::string>{"in.zip", "tmp", "ws"}));
  EXPECT_EQ(test::list_names(workspace), (std::vector<std::string>{"notes"}));
  // `notes/../notes/a.md` stays inside once resolved, so it replaces the old note.
  EXPECT_EQ(read_file(workspace / "notes/a.md"), "inside");
  EXPECT_EQ(read_file(workspace / "notes/win/b.md"), "backslashes");
}

TEST_F(RestoreFixture, FailureWhileMovingPutsBackWhatWasThere) {
  // Another program puts a link leading outside in place of a folder once every entry is
  // read: the last entry is refused only when it is moved, after the others were.
  fs::create_directories(workspace / "out");
  write_file(root.path() / "in.zip", build_zip({entry_with("notes/a.md", 0, "new a"),
                                                entry_with("notes/new/n.md", 0, "n"), entry_with("out/x", 0, "x")}));
  auto archive = open_zip(::open((root.path() / "in.zip").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(archive) << archive.error();
  // The callback runs after all entries are read and before the first is moved, which is the
  // moment the test needs.
  const auto result = restore_entries(**archive, workspace, [&] {
    // `fs::remove` throws on a folder that isn't empty, so this also shows that `out/x` has not
    // been put in place yet.
    fs::remove(workspace / "out");
    fs::create_directory_symlink(temp, workspace / "out");
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), outside_link_text(LinkUse::Write, workspace / "out/x", temp / "x"));
  // Both kinds of undoing are checked: a replaced file has its old text again, and a folder that
  // was new is gone.
  EXPECT_EQ(read_file(workspace / "notes/a.md"), "old a");
  EXPECT_FALSE(fs::exists(workspace / "notes/new"));
  EXPECT_EQ(test::list_names(workspace), (std::vector<std::string>{"notes", "out"}));
  // The swapped link leads into the temp folder, so this also shows that `x` was not written
  // through it.
  expect_temp_empty();
}

TEST_F(RestoreFixture, RestoresIntoAMissingWorkspace) {
  // The parent folder is missing too, so the restore has to create both levels.
  workspace = root.path() / "fresh/ws";
  ASSERT_TRUE(restore_bytes(build_zip({entry_with("notes/a.md", 8, "a")})));
  EXPECT_EQ(read_file(workspace / "notes/a.md"), "a");
  EXPECT_EQ(test::list_names(workspace), (std::vector<std::string>{"notes"}));
}

TEST_F(RestoreFixture, NewFoldersArriveWholeBesideReplacedFiles) {
  // Entries of the new folder are mixed with others, and `deep/x.md` comes both first and last.
  // The folder has to be complete, with the later text, whatever the order in the archive.
  ASSERT_TRUE(restore_bytes(build_zip({entry_with("notes/new/deep/x.md", 0, "first x"), entry_with("top.md", 8, "top"),
                                       entry_with("notes/a.md", 8, "new a"), entry_with("assets/empty/", 0, ""),
                                       entry_with("notes/new/y.md", 8, "y"), entry_with("notes/new/deep/x.md", 8, "x")})));
  EXPECT_EQ(read_file(workspace / "notes/a.md"), "new a");
  EXPECT_EQ(read_file(workspace / "notes/keep.md"), "kept");
  EXPECT_EQ(read_file(workspace / "notes/new/deep/x.md"), "x");
  EXPECT_EQ(read_file(workspace / "notes/new/y.md"), "y");
  EXPECT_EQ(read_file(workspace / "top.md"), "top");
  EXPECT_TRUE(fs::is_directory(workspace / "assets/empty"));
  EXPECT_EQ(test::list_names(workspace), (std::vector<std::string>{"assets", "notes", "top.md"}));
  EXPECT_EQ(test::list_names(workspace / "notes/new"), (std::vector<std::string>{"deep", "y.md"}));
}

TEST_F(RestoreFixture, OnlyRegularFilesAreReadOrReplaced) {
  // A pipe or a device in the workspace or as the backup: reading it would block or never end.
  fs::create_symlink("/dev/zero", workspace / "notes/zero.md");
  // Opening a pipe for reading blocks until a writer appears, and none ever does here, so a wrong
  // read hangs the test rather than failing it.
  ASSERT_EQ(::mkfifo((workspace / "notes/p.md").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((root.path() / "pipe.zip").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", root.path() / "zero.zip");
  // Stands in for `snapshot`, which would read these special files. The type is taken without
  // following links, so `zero.md` is recorded as a link, and only regular files are opened.
  const auto listing = [&] {
    std::map<std::string, std::string> out;
    for (const auto& item : fs::recursive_directory_iterator(workspace)) {
      const auto type = item.symlink_status().type();
      out[item.path().lexically_relative(workspace).generic_string()] =
          type == fs::file_type::regular ? read_file(item.path()) : std::to_string(static_cast<int>(type));
    }
    return out;
  };
  const auto before = listing();
  // The link to the device is refused for leading outside the workspace; the pipe lies inside and
  // is refused for its type.
  const std::pair<std::string, std::string> archives[] = {
      {"notes/zero.md", outside_link_text(LinkUse::Write, workspace / "notes/zero.md", "/dev/zero")},
      {"notes/p.md", "Not a regular file: notes/p.md"},
  };
  for (const auto& [name, error] : archives) {
    auto result = restore_bytes(build_zip({entry_with("notes/a.md", 0, "new a"), entry_with(name, 0, "x")}));
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error(), error);
  }
  // A link given as the backup path is judged by its target, here a device, while the message
  // names the path as the caller gave it.
  for (const char* backup : {"pipe.zip", "zero.zip"}) {
    const std::string path = (root.path() / backup).string();
    auto result = restore_backup(workspace.string(), path);
    ASSERT_FALSE(result) << backup;
    EXPECT_EQ(result.error(), "Not a regular file: " + path);
  }
  EXPECT_EQ(listing(), before);
  expect_temp_empty();
}

// What counts is whether the path is ever above its start: `a/b/../../c` comes back to it and
// stays, `a/../../b` goes one above it. Ending exactly at the start, as `notes/..` does, is still
// inside. A letter with a colon is taken as a drive even without a slash, but the digit in `1:/x`
// is not.
TEST(EntryName, LeavesWorkspace) {
  const std::pair<const char*, bool> cases[] = {
      {"notes/a.md", false}, {"notes/../notes/a.md", false}, {"./a", false},  {"a/b/../../c", false},
      {"../a", true},        {"a/../../b", true},            {"/a", true},    {"\\a", true},
      {"C:/x.md", true},     {"c:x", true},                  {"a\\..\\..\\b", true}, {"..", true},
      {"notes/..", false},   {"1:/x", false},
  };
  for (const auto& [name, leaves] : cases) EXPECT_EQ(leaves_workspace(name), leaves) << name;
}

}  // namespace
}  // namespace vardik_lib::backup_commands
