// Note and folder files: the read split and mask, writes, moves, deletes and refusals.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include <optional>

#include "commands/crypto/lock_note.h"
#include "commands/crypto/read_encrypted_note.h"
#include "commands/crypto/unlock_note.h"
#include "commands/file/front_matter_split.h"
#include "commands/file/note_bounds.h"
#include "commands/file/note_files.h"
#include "lib/atomic_file.h"
#include "lib/file_descriptor.h"
#include "support/temp_dir.h"

namespace vardik_lib::commands::file {
namespace {

using test::list_names;
using test::read_file;
using test::TempDir;
using test::write_file;

constexpr const char* kNotFound = "No such file or directory (os error 2)";

class NoteFiles : public ::testing::Test {
 protected:
  std::string ws() const { return dir_.path().string(); }
  std::filesystem::path notes() const { return dir_.path() / "notes"; }
  TempDir dir_;
};

TEST(FrontMatter, SplitAndMask) {
  struct Case {
    std::string raw, frontmatter, content;
  };
  const Case cases[] = {
      {"---\nid: 7\n---\n\nBody", "\nid: 7\n", "Body"},
      {"no front matter", "", "no front matter"},
      {"---\nid: 7\nnever closed", "", "---\nid: 7\nnever closed"},
      {"---\ntitle: a---b\n---\nx", "\ntitle: a", "b\n---\nx"},   // the first "---" anywhere closes
      {"------\nx", "", "x"},                                     // six dashes: empty block at once
      {"---\na: 1\n---\n\n\n\nBody\n", "\na: 1\n", "Body\n"},
      {"---\r\na: 1\r\n---\r\nBody", "\r\na: 1\r\n", "\r\nBody"},  // only LF is stripped
      {"---\n  encrypted: true\n---\ncipher", "\n  encrypted: true\n", "[ENCRYPTED]"},
      {"---\nencrypted: false\n---\nplain", "\nencrypted: false\n", "plain"},
      {"---\nencrypted: untrue\n---\nb", "\nencrypted: untrue\n", "[ENCRYPTED]"},
      {"---\n\xE3\x80\x80" "encrypted:true\r\n---\nb", "\n\xE3\x80\x80" "encrypted:true\r\n", "[ENCRYPTED]"},
      {"---\nnote: encrypted: true\n---\nb", "\nnote: encrypted: true\n", "b"},
      {"---\nencrypted: yes\ntag: true\n---\nb", "\nencrypted: yes\ntag: true\n", "b"},
      // A front matter behind a byte-order mark; without one the body keeps the mark.
      {"\xEF\xBB\xBF---\nid: a1\ntitle: bom\n---\n# Title\n", "\nid: a1\ntitle: bom\n", "# Title\n"},
      {"\xEF\xBB\xBF---\r\nid: a1\r\n---\r\nBody", "\r\nid: a1\r\n", "\r\nBody"},
      {"\xEF\xBB\xBF---\nencrypted: true\n---\ncipher", "\nencrypted: true\n", "[ENCRYPTED]"},
      {"\xEF\xBB\xBFno front matter", "", "\xEF\xBB\xBFno front matter"},
      {"", "", ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    write_file(dir.path() / "notes" / "n.md", c.raw);
    auto note = read_note(dir.path().string(), "n.md");
    ASSERT_TRUE(note) << c.raw;
    EXPECT_EQ(note->frontmatter, c.frontmatter) << c.raw;
    EXPECT_EQ(note->content, c.content) << c.raw;
    EXPECT_EQ(note->raw, c.raw);
  }
}

TEST_F(NoteFiles, ReadFailures) {
  write_file(notes() / "bad.md", "ok \xFF");
  std::filesystem::create_directories(notes() / "folder");
  EXPECT_EQ(read_note(ws(), "absent.md").error(), kNotFound);
  EXPECT_EQ(read_note(ws(), "bad.md").error(), "stream did not contain valid UTF-8");
  EXPECT_EQ(read_note(ws(), "folder").error(), "Is a directory (os error 21)");
}

TEST_F(NoteFiles, RefusedPathsTouchNothing) {
  write_file(dir_.path() / "outside.md", "keep");
  write_file(notes() / "in.md", "keep");
  const char* refused[] = {"", "/etc/passwd", "\\x", "C:\\x.md", "../outside.md", "a/../../outside.md",
                           "a\\..\\x.md", ".", "./"};
  for (const char* path : refused) {
    const std::string expected = std::string("Invalid note path: ") + path;
    EXPECT_EQ(read_note(ws(), path).error(), expected);
    EXPECT_EQ(save_note(ws(), path, "x").error(), expected);
    EXPECT_EQ(create_note(ws(), path, "x").error(), expected);
    EXPECT_EQ(delete_note(ws(), path).error(), expected);
    EXPECT_EQ(create_folder(ws(), path).error(), expected);
    EXPECT_EQ(rename_note(ws(), path, "in.md").error(), expected);
    EXPECT_EQ(rename_note(ws(), "in.md", path).error(), expected);
    EXPECT_EQ(export_markdown(ws(), path, (dir_.path() / "out.md").string()).error(), expected);
  }
  EXPECT_EQ(list_names(dir_.path()), (std::vector<std::string>{"notes", "outside.md"}));
  EXPECT_EQ(list_names(notes()), (std::vector<std::string>{"in.md"}));
  EXPECT_EQ(read_file(dir_.path() / "outside.md"), "keep");
}

TEST_F(NoteFiles, CreateSaveAndExport) {
  ASSERT_TRUE(create_note(ws(), "a/b/new.md", "---\nid: 1\n---\r\nfirst"));
  EXPECT_EQ(read_file(notes() / "a" / "b" / "new.md"), "---\nid: 1\n---\r\nfirst");
  ASSERT_TRUE(create_note(ws(), "a/b/new.md", "replaced"));  // the page checks names first
  EXPECT_EQ(read_file(notes() / "a" / "b" / "new.md"), "replaced");

  ::chmod((notes() / "a" / "b" / "new.md").c_str(), 0640);
  ASSERT_TRUE(save_note(ws(), "a/b/new.md", "saved"));
  EXPECT_EQ(read_file(notes() / "a" / "b" / "new.md"), "saved");
  struct stat info {};
  ::stat((notes() / "a" / "b" / "new.md").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  EXPECT_EQ(save_note(ws(), "gone/n.md", "x").error(), kNotFound);
  EXPECT_FALSE(std::filesystem::exists(notes() / "gone"));

  const auto out = dir_.path() / "export.md";
  write_file(out, "older and longer content");
  ASSERT_TRUE(export_markdown(ws(), "a/b/new.md", out.string()));
  EXPECT_EQ(read_file(out), "saved");
  EXPECT_EQ(export_markdown(ws(), "a/b/absent.md", out.string()).error(), kNotFound);
  EXPECT_EQ(export_markdown(ws(), "a/b/new.md", (dir_.path() / "no" / "x.md").string()).error(), kNotFound);
}

TEST_F(NoteFiles, FailedSaveLeavesTheOldNote) {
  write_file(notes() / "n.md", "old text");
  set_write_faults({.fail_write_at = 1, .error = 28});
  auto saved = save_note(ws(), "n.md", "new text that never lands");
  clear_write_faults();
  EXPECT_EQ(saved.error(), "No space left on device (os error 28)");
  EXPECT_EQ(read_file(notes() / "n.md"), "old text");
  EXPECT_EQ(list_names(notes()), (std::vector<std::string>{"n.md"}));
}

TEST_F(NoteFiles, SaveAgainstADigestWritesOnlyOverTheTextItNamesOrWhereNoFileIs) {
  // SHA-256 of "abc".
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  struct Row {
    const char* name;
    std::optional<std::string> held;  // the file's text before the save; nothing: no file
    std::string expected;
    bool written;
  };
  const Row rows[] = {
      {"the file as the page left it", "abc", abc, true},
      {"changed by another program", "abc and more", abc, false},
      {"emptied", "", abc, false},
      {"gone", std::nullopt, abc, false},
      {"a digest in capitals names no text", "abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", false},
      {"an empty digest, no file: made", std::nullopt, "", true},
      {"an empty digest, a file there", "abc", "", false},
      {"an empty digest, an empty file there", "", "", false},
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(notes());
    std::filesystem::create_directories(notes());
    if (row.held) write_file(notes() / "n.md", *row.held);
    const Status saved = save_note(ws(), "n.md", "new", &row.expected);
    if (row.written) {
      EXPECT_TRUE(saved) << row.name;
      EXPECT_EQ(read_file(notes() / "n.md"), "new") << row.name;
      continue;
    }
    EXPECT_EQ(saved.error(), kNoteChangedOnDisk) << row.name;
    if (row.held) EXPECT_EQ(read_file(notes() / "n.md"), *row.held) << row.name;
    EXPECT_EQ(list_names(notes()).size(), row.held ? 1u : 0u) << row.name;
  }
}

// Another program writes the note while a save against its digest is under way: in place or
// by a rename, just before our file goes into place, or into the old file it holds open just
// after. Its write is kept whole and the save answers that the note changed.
TEST_F(NoteFiles, ASaveNeverReplacesAWriteMadeWhileItRuns) {
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // SHA-256 of "abc"
  const auto note = [&] { return notes() / "n.md"; };
  std::optional<vardik_lib::FileDescriptor> held_open;  // a writer's descriptor, opened before the save
  struct Race {
    const char* what;
    std::function<void()> before_swap, after_swap;
    std::optional<std::string> left;  // the note after the save; nothing: no file
    bool needs_exchange = false;      // the gap the fallback cannot close
  };
  const std::vector<Race> races = {
      {"nothing meanwhile", {}, {}, "ours"},
      {"written in place", [&] { std::ofstream(note(), std::ios::app) << " theirs"; }, {}, "abc theirs"},
      {"replaced by a rename",
       [&] {
         write_file(dir_.path() / "theirs.md", "theirs");
         std::filesystem::rename(dir_.path() / "theirs.md", note());
       },
       {}, "theirs"},
      {"removed", [&] { std::filesystem::remove(note()); }, {}, std::nullopt},
      {"replaced by a link", [&] {
         std::filesystem::remove(note());
         std::filesystem::create_symlink(dir_.path() / "elsewhere.md", note());
       }, {}, "elsewhere"},
      {"written through a descriptor held open", {},
       [&] { ASSERT_EQ(::write(held_open->get(), " theirs", 7), 7); }, "abc theirs", true},
  };
  for (const bool no_exchange : {false, true}) {
    for (const Race& race : races) {
      if (race.needs_exchange && no_exchange) continue;
      SCOPED_TRACE(std::string(race.what) + (no_exchange ? ", no exchange" : ""));
      std::filesystem::remove_all(dir_.path());
      write_file(note(), "abc");
      write_file(dir_.path() / "elsewhere.md", "elsewhere");
      ::chmod(note().c_str(), 0640);
      held_open.emplace(::open(note().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
      set_write_faults({.before_rename = race.before_swap, .after_swap = race.after_swap, .no_exchange = no_exchange});
      const Status saved = save_note(ws(), "n.md", "ours", &abc);
      clear_write_faults();
      held_open.reset();
      if (race.left == "ours") {
        EXPECT_TRUE(saved);
        struct stat info {};
        ::stat(note().c_str(), &info);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
      } else {
        EXPECT_EQ(saved.error(), kNoteChangedOnDisk);
      }
      if (race.left) EXPECT_EQ(read_file(note()), *race.left);
      EXPECT_EQ(read_file(dir_.path() / "elsewhere.md"), "elsewhere");
      EXPECT_EQ(list_names(notes()), race.left ? std::vector<std::string>{"n.md"} : std::vector<std::string>{});
    }
  }
}

TEST_F(NoteFiles, SaveThroughALinkUpdatesWhatItLeadsTo) {
  write_file(dir_.path() / "real.md", "old");
  std::filesystem::create_directories(notes());
  std::filesystem::create_symlink(dir_.path() / "real.md", notes() / "link.md");
  ASSERT_TRUE(save_note(ws(), "link.md", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(notes() / "link.md"));
  EXPECT_EQ(read_file(dir_.path() / "real.md"), "new");
  // Against the digest, the file is swapped where the link leads too.
  const std::string digest = "11507a0e2f5e69d5dfa40a62a1bd7b6ee57e6bcd85c67c9b8431b36fff21c437";  // SHA-256 of "new"
  ASSERT_TRUE(save_note(ws(), "link.md", "newer", &digest));
  EXPECT_TRUE(std::filesystem::is_symlink(notes() / "link.md"));
  EXPECT_EQ(read_file(dir_.path() / "real.md"), "newer");
  EXPECT_EQ(list_names(notes()), std::vector<std::string>{"link.md"});
}

template <class T>
Status status_of(const Result<T>& answer) {
  if (answer) return {};
  return fail(answer.error());
}

// A note, or a folder on its path, that is a link out of the workspace (a cloned folder's
// notes/setup.md -> ~/.bashrc) is never read or written through: every command refuses it and
// the files outside stay as they were.
TEST_F(NoteFiles, NoCommandGoesThroughALinkOutOfTheWorkspace) {
  TempDir elsewhere;
  const auto outside = elsewhere.path() / "o.md";
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // SHA-256 of "abc"
  const std::string empty;
  struct Layout {
    const char* what;
    std::function<void()> make;
    std::string note;  // the note path that leads out
  };
  const std::vector<Layout> layouts = {
      {"a note that is a link", [&] { std::filesystem::create_symlink(outside, notes() / "x.md"); }, "x.md"},
      {"a relative link", [&] { std::filesystem::create_symlink(std::filesystem::relative(outside, notes()), notes() / "x.md"); }, "x.md"},
      {"a link to a note not there yet",
       [&] { std::filesystem::create_symlink(elsewhere.path() / "new.md", notes() / "x.md"); }, "x.md"},
      {"a note in a folder that is a link",
       [&] { std::filesystem::create_directory_symlink(elsewhere.path(), notes() / "out"); }, "out/o.md"},
      {"a note deeper below such a folder",
       [&] {
         std::filesystem::create_directories(elsewhere.path() / "deep");
         std::filesystem::create_directory_symlink(elsewhere.path(), notes() / "out");
       },
       "out/deep/n.md"},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    std::filesystem::remove_all(notes());
    std::filesystem::remove_all(elsewhere.path());
    write_file(outside, "abc");
    write_file(notes() / "in.md", "in");
    layout.make();
    const std::string& note = layout.note;
    const std::string folder = std::filesystem::path(note).parent_path().string();
    const std::vector<std::pair<const char*, Status>> answers = {
        {"read_note", status_of(read_note(ws(), note))},
        {"save_note", save_note(ws(), note, "ours")},
        {"save_note against the digest", save_note(ws(), note, "ours", &abc)},
        {"save_note of a new note", save_note(ws(), note, "ours", &empty)},
        {"create_note", create_note(ws(), note, "ours")},
        {"export_markdown", export_markdown(ws(), note, (dir_.path() / "export.md").string())},
        {"lock_note", crypto::lock_note(ws(), note, "pw")},
        {"unlock_note", status_of(crypto::unlock_note(ws(), note, "pw"))},
        {"permanently_decrypt_note", crypto::permanently_decrypt_note(ws(), note, "pw")},
        {"read_encrypted_note", status_of(crypto::read_encrypted_note(ws(), note))},
    };
    for (const auto& [command, answer] : answers) {
      ASSERT_FALSE(answer) << command;
      EXPECT_TRUE(answer.error().starts_with("Refusing to read through a link that leads outside the workspace: ") ||
                  answer.error().starts_with("Refusing to write through a link that leads outside the workspace: "))
          << command << ": " << answer.error();
    }
    if (!folder.empty()) {
      // What lies below a folder that leads out is neither made, moved nor deleted.
      EXPECT_FALSE(create_folder(ws(), folder + "/sub"));
      EXPECT_FALSE(rename_note(ws(), "in.md", folder + "/in.md"));
      EXPECT_FALSE(rename_note(ws(), note, "moved.md"));
      EXPECT_FALSE(delete_note(ws(), note));
      // The writer's own check, on the folder it opened, refuses where no look came first.
      const auto full = notes() / note;
      EXPECT_EQ(write_file_atomic(full, "ours", NoteBounds(ws()).write_place(full)).error().substr(0, 20),
                "Refusing to write th");
    }
    EXPECT_EQ(read_file(outside), "abc");
    EXPECT_EQ(read_file(notes() / "in.md"), "in");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "export.md"));
    std::vector<std::string> left = {"o.md"};
    if (note == "out/deep/n.md") left.insert(left.begin(), "deep");
    EXPECT_EQ(list_names(elsewhere.path()), left);
  }
  // Deleting the link takes the link away, never what it leads to.
  ASSERT_TRUE(delete_note(ws(), "out"));
  EXPECT_EQ(read_file(outside), "abc");
}

// Links that stay inside the workspace keep working, for a folder as for a note.
TEST_F(NoteFiles, LinksWithinTheWorkspaceKeepWorking) {
  write_file(notes() / "cat" / "n.md", "abc");
  write_file(dir_.path() / "kept" / "k.md", "kept");
  std::filesystem::create_directory_symlink("cat", notes() / "alias");
  std::filesystem::create_directory_symlink(dir_.path() / "kept", notes() / "kept");
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // SHA-256 of "abc"
  EXPECT_EQ(read_note(ws(), "alias/n.md")->raw, "abc");
  ASSERT_TRUE(save_note(ws(), "alias/n.md", "saved", &abc));
  EXPECT_EQ(read_file(notes() / "cat" / "n.md"), "saved");
  ASSERT_TRUE(create_note(ws(), "kept/new.md", "new"));
  ASSERT_TRUE(rename_note(ws(), "kept/new.md", "alias/moved.md"));
  EXPECT_EQ(read_file(notes() / "cat" / "moved.md"), "new");
  ASSERT_TRUE(delete_note(ws(), "alias/moved.md"));
  EXPECT_EQ(list_names(notes() / "cat"), std::vector<std::string>{"n.md"});
  EXPECT_EQ(list_names(dir_.path() / "kept"), std::vector<std::string>{"k.md"});
}

TEST_F(NoteFiles, Rename) {
  write_file(notes() / "a.md", "A");
  write_file(notes() / "b.md", "B");
  write_file(notes() / "full" / "x.md", "X");
  std::filesystem::create_directories(notes() / "cat");

  ASSERT_TRUE(rename_note(ws(), "a.md", "b.md"));  // replaces the existing note
  EXPECT_EQ(read_file(notes() / "b.md"), "A");
  ASSERT_TRUE(rename_note(ws(), "b.md", "cat/b.md"));
  EXPECT_EQ(read_file(notes() / "cat" / "b.md"), "A");

  EXPECT_EQ(rename_note(ws(), "cat/b.md", "nowhere/b.md").error(), kNotFound);
  EXPECT_EQ(read_file(notes() / "cat" / "b.md"), "A");
  EXPECT_EQ(rename_note(ws(), "cat", "full").error(), "Directory not empty (os error 39)");
  EXPECT_EQ(rename_note(ws(), "absent.md", "c.md").error(), kNotFound);
}

TEST_F(NoteFiles, DeleteAndCreateFolder) {
  write_file(notes() / "cat" / "sub" / "n.md", "");
  write_file(dir_.path() / "elsewhere" / "keep.md", "keep");
  std::filesystem::create_directory_symlink(dir_.path() / "elsewhere", notes() / "link");

  EXPECT_EQ(delete_note(ws(), "absent.md").error(), kNotFound);
  ASSERT_TRUE(delete_note(ws(), "link"));  // the link goes, not what it leads to
  EXPECT_EQ(read_file(dir_.path() / "elsewhere" / "keep.md"), "keep");
  ASSERT_TRUE(delete_note(ws(), "cat"));
  EXPECT_TRUE(list_names(notes()).empty());

  ASSERT_TRUE(create_folder(ws(), "x/y"));
  ASSERT_TRUE(create_folder(ws(), "x/y"));
  EXPECT_TRUE(std::filesystem::is_directory(notes() / "x" / "y"));
  write_file(notes() / "file.md", "");
  EXPECT_FALSE(create_folder(ws(), "file.md/sub"));
}

TEST_F(NoteFiles, BatchDeleteNeverFails) {
  write_file(notes() / "cat" / "n.md", "");
  write_file(notes() / "other.md", "");
  testing::internal::CaptureStderr();
  const BatchDeleteResult result = delete_notes_batch(ws(), {"cat", "cat/n.md", "../x", "other.md"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result.success_count, 2u);
  EXPECT_EQ(result.failed_paths, (std::vector<std::string>{"cat/n.md", "../x"}));
  EXPECT_EQ(batch_delete_json(result).dump(), R"({"success_count":2,"failed_paths":["cat/n.md","../x"]})");
  EXPECT_EQ(err, "[delete_notes_batch] Failed to delete " + quoted_path_text((notes() / "cat" / "n.md").string()) +
                     ": " + kNotFound + "\n[delete_notes_batch] Failed to delete " +
                     quoted_path_text((notes() / "../x").string()) + ": Invalid note path: ../x\n");
  EXPECT_EQ(quoted_path_text("a\\b\"c\nd\x01\xFF"), "\"a\\\\b\\\"c\\nd\\u{1}\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace vardik_lib::commands::file
