// The staging folder of an interrupted restore lies in the workspace, where anything could
// have put one: finishing it on opening carries out only moves of its own staged entries to
// places below the workspace reached without links, refuses any other list whole, and no
// archive can plant one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>

#include "lib/backup/staged_restore.h"
#include "reliability/reliability_support.h"

namespace vardik_lib::test {
namespace {

namespace fs = std::filesystem;
using backup_commands::finish_interrupted_restores;
using backup_commands::Resolver;

// A home folder with the workspace in it, as the program's default one is.
struct Root {
  // Members are initialised in this order and each builds on the one before, so moving a line
  // would read a string that is not built yet. The folder, declared first, is also destroyed last.
  TempDir dir;
  std::string home = dir.path().string();
  std::string ws = home + "/ws";
  std::string staging = ws + "/.vardik-restore-0";
  Root() {
    write_file(ws + "/notes/a.md", "note a");
    fs::create_directories(ws + "/assets");
    fs::create_directories(ws + "/backups");
    // What lies in home but beside ws is there so that a move leaving the workspace changes the
    // tree that the tests compare.
    write_file(home + "/.bashrc", "the user's shell setup");
    fs::create_directories(home + "/.config");
    write_file(home + "/outside/secret.md", "secret");
  }
};

// Each record ends with a NUL, the last one too: moves({"D3:a", "F7:b"}) gives ten bytes. Adding
// the character '\0' keeps it, where adding the literal "\0" would append nothing.
std::string moves(const std::vector<std::string>& records) {
  std::string text;
  for (const auto& record : records) text += record + '\0';
  return text;
}

// Walk is tested on every host, and Kernel joins it only where best_resolver() picks it, so the
// suite also passes where openat2 is not available.
std::vector<Resolver> resolvers() {
  std::vector<Resolver> out{Resolver::Walk};
  if (backup_commands::best_resolver() == Resolver::Kernel) out.push_back(Resolver::Kernel);
  return out;
}

TEST(RestoreRecovery, TheKernelResolverIsUsedWhereItWorks) {
  // The braces zero the whole struct: openat2 answers EINVAL for a mode that is not zero when no
  // file is to be created.
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  // The test asks the kernel itself, so best_resolver() is held against an independent answer. The
  // call gives -1 on a kernel without openat2, and also where a sandbox filter forbids it.
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
  if (fd >= 0) ::close(static_cast<int>(fd));
  EXPECT_EQ(backup_commands::best_resolver(), fd >= 0 ? Resolver::Kernel : Resolver::Walk);
}

struct Planted {
  std::string label;
  std::function<void(const Root&)> plant;
  std::string reason;  // after "Could not finish an interrupted restore: "
};

// Each list starts with a move that would be fine alone: a refused list moves nothing.
void plant_list(const Root& at, const std::vector<std::string>& records) {
  write_file(at.staging + "/7", "finished move");
  // With {"T4:notes"} the list becomes F7:notes/b.md, then T4:notes. Code that moved entries while
  // still checking would leave notes/b.md behind, and the snapshot comparison would show it.
  std::vector<std::string> all{"F7:notes/b.md"};
  all.insert(all.end(), records.begin(), records.end());
  write_file(at.staging + "/moves", moves(all));
}

const std::vector<Planted>& planted() {
  // Built once and shared by two tests. The lambdas capture nothing and work only on the Root they
  // are handed, so no case can affect another.
  static const std::vector<Planted> cases = {
      {"the last component a link out",
       [](const Root& at) {
         write_file(at.staging + "/0", "attacker's shell setup");
         write_file(at.staging + "/1", "[Desktop Entry]");
         // A relative link target counts from the folder that holds the link: from ws/notes,
         // ../../.bashrc is the file in home. The second record is bad as well, but the expected
         // reason names the first.
         fs::create_symlink("../../.bashrc", at.ws + "/notes/readme.md");
         fs::create_symlink("../../.config", at.ws + "/notes/cfg");
         plant_list(at, {"F0:notes/readme.md", "F1:notes/cfg/autostart/x.desktop"});
       },
       "notes/readme.md is a symbolic link"},
      {"a folder link on the way",
       [](const Root& at) {
         write_file(at.staging + "/1", "[Desktop Entry]");
         fs::create_symlink("../../.config", at.ws + "/notes/cfg");
         plant_list(at, {"F1:notes/cfg/autostart/x.desktop"});
       },
       "notes/cfg/autostart/x.desktop passes through a symbolic link"},
      {"a folder made through a link",
       [](const Root& at) {
         fs::create_symlink("../../.config", at.ws + "/notes/cfg");
         // A D record makes a folder and has no staged entry, so nothing is written under the name
         // 3.
         plant_list(at, {"D3:notes/cfg/autostart"});
       },
       "notes/cfg/autostart passes through a symbolic link"},
      {"a staged folder moved through a link",
       [](const Root& at) {
         write_file(at.staging + "/4/x.desktop", "[Desktop Entry]");
         fs::create_symlink("../../.config", at.ws + "/notes/cfg");
         plant_list(at, {"T4:notes/cfg/autostart"});
       },
       "notes/cfg/autostart passes through a symbolic link"},
      {"a staged link",
       [](const Root& at) {
         // The list comes first because create_symlink makes no parent folders, while write_file
         // inside plant_list creates the staging folder.
         plant_list(at, {"F9:notes/link.md"});
         fs::create_symlink(at.home + "/outside/secret.md", at.staging + "/9");
       },
       ".vardik-restore-0/9 is not a regular file"},
      {"a staged pipe",
       [](const Root& at) {
         // mkfifo needs its folder to exist already. A plain blocking open of this pipe for
         // reading would wait for a writer and hang the test, so the type has to be found out
         // without one.
         fs::create_directories(at.staging);
         ::mkfifo((at.staging + "/5").c_str(), 0600);
         plant_list(at, {"F5:notes/p.md"});
       },
       ".vardik-restore-0/5 is not a regular file"},
      {"a pipe in the target's place",
       [](const Root& at) {
         // Here the staged file is fine and only the target is wrong. An F record may replace a
         // regular file, but nothing of another kind.
         write_file(at.staging + "/6", "x");
         ::mkfifo((at.ws + "/notes/p.md").c_str(), 0600);
         plant_list(at, {"F6:notes/p.md"});
       },
       "notes/p.md is not a regular file"},
      {"a new folder over one that is there",
       [](const Root& at) {
         write_file(at.staging + "/4/x.md", "x");
         // A T record needs a free name, unlike F: notes is already there from Root, and the
         // folder is neither merged nor replaced.
         plant_list(at, {"T4:notes"});
       },
       "notes already exists"},
      {"a name out of the workspace", [](const Root& at) { plant_list(at, {"F7:../outside/x.md"}); },
       "../outside/x.md leads out of the workspace"},
      {"an absolute name", [](const Root& at) { plant_list(at, {"F7:/tmp/abs.md"}); },
       "/tmp/abs.md leads out of the workspace"},
      {"another staging folder", [](const Root& at) { plant_list(at, {"F7:.vardik-restore-other/1"}); },
       ".vardik-restore-other/1 lies in a staging folder"},
      {"a staged name that is a path", [](const Root& at) { plant_list(at, {"F../outside/secret.md:notes/s.md"}); },
       ".vardik-restore-0: the list of moves holds a record this program does not write"},
      {"a list that is a link",
       [](const Root& at) {
         // The list's content would be accepted in a regular file, and its staged entry 7 exists,
         // so the link alone causes the refusal.
         write_file(at.home + "/outside/list", moves({"F7:notes/b.md"}));
         write_file(at.staging + "/7", "finished move");
         fs::create_symlink(at.home + "/outside/list", at.staging + "/moves");
       },
       ".vardik-restore-0/moves is a symbolic link"},
  };
  return cases;
}

TEST(RestoreRecovery, PlantedListsAreRefusedWholeWithEitherResolver) {
  for (const Resolver resolver : resolvers()) {
    for (const Planted& c : planted()) {
      Root at;
      c.plant(at);
      // Taken after planting, so the staging folder is part of the comparison: a refusal must
      // leave that in place too, not clear it away.
      const Snapshot before = snapshot_tree(at.home);
      const Status finished = finish_interrupted_restores(at.ws, resolver);
      ASSERT_FALSE(finished) << c.label;
      // The whole text is compared, so both resolvers must word each refusal alike.
      EXPECT_EQ(finished.error(), "Could not finish an interrupted restore: " + c.reason) << c.label;
      EXPECT_EQ(snapshot_tree(at.home), before) << c.label;
    }
  }
}

TEST(RestoreRecovery, OpeningAPlantedWorkspaceThroughInvokeShowsTheRefusal) {
  for (const Planted& c : planted()) {
    Root at;
    c.plant(at);
    const Snapshot before = snapshot_tree(at.home);
    // The same cases through a separate process: the refusal must arrive as one JSON line, and
    // init_workspace must not have created anything before it.
    const auto lines = invoke_lines(call_line("init_workspace", {{"workspacePath", at.ws}}));
    ASSERT_EQ(lines.size(), 1u) << c.label;
    EXPECT_EQ(json::parse(lines[0]),
              json({{"ok", false}, {"error", "Could not finish an interrupted restore: " + c.reason}}))
        << c.label;
    EXPECT_EQ(snapshot_tree(at.home), before) << c.label;
  }
}

TEST(RestoreRecovery, OwnMovesAreFinishedWithEitherResolver) {
  for (const Resolver resolver : resolvers()) {
    Root at;
    write_file(at.staging + "/7", "replaced a");
    ::chmod((at.ws + "/notes/a.md").c_str(), 0640);
    write_file(at.staging + "/8", "new in a new folder");
    write_file(at.staging + "/4/x.md", "in a folder moved whole");
    write_file(at.staging + "/4/deep/y.md", "below it");
    // F2 and T5 were moved before the cut: their staged entries are gone.
    write_file(at.staging + "/moves", moves({"F7:notes/a.md", "F2:notes/done.md", "D3:notes/empty",
                                             "F8:notes/made/b.md", "T4:notes/tree", "T5:notes/gone"}));
    // A staging folder that is a link, or a file of that name, is none of ours: left alone.
    fs::create_symlink(at.home + "/outside", at.ws + "/.vardik-restore-link");
    // Success here also shows that a record whose staged entry is gone counts as a move already
    // made, not as an error.
    ASSERT_TRUE(finish_interrupted_restores(at.ws, resolver));
    EXPECT_EQ(read_file(at.ws + "/notes/a.md"), "replaced a");
    // The mode comes from the file that was replaced: under the common umask of 022 the staged one
    // would have been 0644.
    EXPECT_EQ(fs::status(at.ws + "/notes/a.md").permissions(), fs::perms(0640));
    EXPECT_TRUE(fs::is_directory(at.ws + "/notes/empty"));
    // No D record names notes/made, so the move itself has to create the missing parent folder.
    EXPECT_EQ(read_file(at.ws + "/notes/made/b.md"), "new in a new folder");
    EXPECT_EQ(read_file(at.ws + "/notes/tree/x.md"), "in a folder moved whole");
    EXPECT_EQ(read_file(at.ws + "/notes/tree/deep/y.md"), "below it");
    EXPECT_FALSE(fs::exists(at.staging));
    EXPECT_TRUE(fs::is_symlink(at.ws + "/.vardik-restore-link"));
    EXPECT_EQ(read_file(at.home + "/outside/secret.md"), "secret");
  }
}

TEST(RestoreRecovery, ArchiveCannotPlantAStagingFolder) {
  Root at;
  InProcess app;
  const std::string source = at.home + "/source";
  write_file(source + "/notes/c.md", "restored");
  write_file(source + "/.vardik-restore-0/1", "planted");
  write_file(source + "/.vardik-restore-0/moves", moves({"F1:../outside/secret.md"}));
  const std::string archive = at.home + "/planted.zip";
  // The zip tool packs the archive, so the staging folder is sure to be in it. Changing into the
  // source first makes the entry names relative to the workspace root.
  ASSERT_EQ(run_argv({"sh", "-c", "cd '" + source + "' && zip -qr '" + archive + "' notes .vardik-restore-0"}, "").exit_code,
            0);
  const Snapshot outside = snapshot_tree(at.home + "/outside");

  // The restore succeeds and leaves the staging entries out; it does not refuse the archive.
  ASSERT_EQ(app.call("restore_backup", {{"workspacePath", at.ws}, {"backupPath", archive}})["ok"], true);
  EXPECT_EQ(read_file(at.ws + "/notes/c.md"), "restored");
  EXPECT_FALSE(fs::exists(at.ws + "/.vardik-restore-0"));
  // Opening is the step that would carry out a leftover list, so the outside folder is compared
  // only after it.
  ASSERT_EQ(app.call("init_workspace", {{"workspacePath", at.ws}})["ok"], true);
  EXPECT_EQ(snapshot_tree(at.home + "/outside"), outside);
}

}  // namespace
}  // namespace vardik_lib::test
