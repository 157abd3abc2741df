// The note tree: which entries show, their names and paths, their order, and link cycles.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <map>

#include "commands/file/note_tree.h"
#include "support/temp_dir.h"

namespace vardik_lib::commands::file {
namespace {

using test::TempDir;
using test::write_file;

void set_mtime(const std::filesystem::path& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// "name" for a note, "name/" for a folder followed by its children in brackets.
std::string outline(const std::vector<NoteFile>& nodes) {
  std::string out;
  for (const NoteFile& node : nodes) {
    if (!out.empty()) out += " ";
    out += node.name + (node.is_dir ? "/[" + outline(node.children) + "]" : "");
  }
  return out;
}

TEST(TreeOrder, CompareEntries) {
  const TreeEntry folder_old{true, true, 1, 9, "z"}, folder_new{true, true, 2, 0, "a"};
  const TreeEntry file_old{true, false, 9, 1, "z"}, file_new{true, false, 0, 2, "a"};
  const TreeEntry undelivered{false, true, 0, 0, ""};
  struct Case {
    TreeEntry a, b;
    bool before;
  };
  const Case cases[] = {
      {folder_new, file_old, true},     // folders first, whatever their times
      {folder_old, folder_new, true},   // folders by creation time
      {folder_new, folder_old, false},
      {file_old, file_new, true},       // files by modification time
      {file_new, file_old, false},
      {{true, false, 0, 5, "alpha"}, {true, false, 0, 5, "beta"}, true},  // ties by lower-cased name
      {{true, false, 0, 5, "ab"}, {true, false, 0, 5, "abc"}, true},      // a prefix first
      {{true, false, 0, 5, "x"}, {true, false, 0, 5, "x"}, false},        // equal both ways
      {file_new, undelivered, true},
      {undelivered, folder_old, false},
      {undelivered, undelivered, false},
      {{true, false, -5, -1, "x"}, {true, false, 0, 0, "a"}, true},  // times before 1970
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_tree_entries(c.a, c.b), c.before) << c.a.lower_name << " vs " << c.b.lower_name;
  }
}

TEST(TreeOrder, FullUnicodeLowerCase) {
  EXPECT_EQ(unicode_lower("Beta"), "beta");
  EXPECT_EQ(unicode_lower("\xC4\xB0"), "i\xCC\x87");           // İ -> i + combining dot (full mapping)
  EXPECT_EQ(unicode_lower("\xCE\xA3\xCE\x91\xCE\xA3"), "\xCF\x83\xCE\xB1\xCF\x82");  // ΣΑΣ -> σας
}

TEST(NoteTree, VisibleEntriesNamesAndOrder) {
  TempDir dir;
  const auto notes = dir.path() / "notes";
  write_file(notes / "b.md", "");
  write_file(notes / "A.md", "");
  write_file(notes / "x.txt", "");
  write_file(notes / ".hidden.md", "");
  write_file(notes / "Note.MD", "");
  write_file(notes / "a.md.md", "");
  write_file(notes / "Beta.md", "");
  write_file(notes / "alpha.md", "");
  write_file(notes / "sub" / "c.md", "");
  std::filesystem::create_directories(notes / "old.md");
  std::filesystem::create_directories(notes / ".git" / "objects");
  set_mtime(notes / "b.md", 100);
  set_mtime(notes / "A.md", 200);
  set_mtime(notes / "a.md.md", 300);
  set_mtime(notes / "Beta.md", 400);
  set_mtime(notes / "alpha.md", 400);

  // Folders are ordered by creation time, which Linux cannot set: the hook stands in.
  const std::map<std::string, int64_t> created = {{"sub", 2}, {"old.md", 1}};
  auto tree = build_file_tree(notes, notes, [&](const FolderEntry& entry, TreeEntry& order) {
    if (auto it = created.find(entry.name); it != created.end()) order.created_ns = it->second;
  });
  ASSERT_TRUE(tree) << tree.error();
  EXPECT_EQ(outline(*tree), "old.md/[] sub/[c] b A a alpha Beta");
  const NoteFile& doubled = (*tree)[4];
  EXPECT_EQ(doubled.path, "a.md.md");
  EXPECT_TRUE(doubled.children.empty());
  EXPECT_EQ((*tree)[1].children[0].path, "sub/c.md");
}

TEST(NoteTree, NestedPathsAndJson) {
  TempDir dir;
  write_file(dir.path() / "notes" / "a" / "b" / "c.md", "x");
  auto tree = get_file_tree(dir.path());
  ASSERT_TRUE(tree);
  EXPECT_EQ(note_tree_json(*tree).dump(),
            R"([{"path":"a","name":"a","is_dir":true,"children":[{"path":"a/b","name":"b","is_dir":true,)"
            R"("children":[{"path":"a/b/c.md","name":"c","is_dir":false,"children":[]}]}]}])");
}

TEST(NoteTree, MissingNotesFolderAndErrors) {
  TempDir dir;
  EXPECT_TRUE(get_file_tree(dir.path())->empty());
  EXPECT_TRUE(get_file_tree((dir.path() / "absent").string())->empty());
  write_file(dir.path() / "notes", "a file");
  EXPECT_EQ(get_file_tree(dir.path()).error(), "Not a directory (os error 20)");
}

TEST(NoteTree, InvalidNameBytesBecomeReplacementCharacters) {
  TempDir dir;
  write_file(dir.path() / "notes" / "f\xFF" / "n\xFE.md", "");
  auto tree = get_file_tree(dir.path());
  ASSERT_TRUE(tree);
  EXPECT_EQ((*tree)[0].children[0].path, "f\xEF\xBF\xBD/n\xEF\xBF\xBD.md");
  EXPECT_EQ((*tree)[0].children[0].name, "n\xEF\xBF\xBD");
}

TEST(NoteTree, LinksAreFollowedButCyclesAreNot) {
  TempDir dir;
  const auto notes = dir.path() / "notes";
  write_file(notes / "cat" / "n.md", "");
  write_file(dir.path() / "outside" / "o.md", "");
  std::filesystem::create_directory_symlink("..", notes / "cat" / "up");        // back to notes
  std::filesystem::create_directory_symlink(".", notes / "cat" / "self");       // to itself
  std::filesystem::create_directory_symlink(dir.path() / "outside", notes / "linked");
  std::filesystem::create_symlink("absent.md", notes / "dangling.md");
  set_mtime(notes / "cat" / "n.md", 100);
  set_mtime(notes / "linked", 50);
  set_mtime(notes / "dangling.md", 60);

  auto tree = get_file_tree(dir.path());
  ASSERT_TRUE(tree) << tree.error();
  // A link to a folder sorts as a file (by its own time) but is listed as a folder.
  EXPECT_EQ(outline(*tree), "cat/[n] linked/[o] dangling");
  EXPECT_EQ((*tree)[1].children[0].path, "linked/o.md");
}

// A cloned folder may hold links out of the workspace: they are left out of the tree, links
// that stay inside are kept. A notes folder that is a link counts as inside where it leads.
TEST(NoteTree, LinksLeadingOutOfTheWorkspaceAreLeftOut) {
  TempDir dir;
  const auto ws = dir.path() / "ws";
  const auto outside = dir.path() / "outside";
  write_file(outside / "o.md", "");
  write_file(dir.path() / "real-notes" / "cat" / "n.md", "");
  write_file(ws / "kept" / "k.md", "");
  std::filesystem::create_directory_symlink(dir.path() / "real-notes", ws / "notes");
  const auto notes = dir.path() / "real-notes";
  std::filesystem::create_directory_symlink(outside, notes / "out-folder");
  std::filesystem::create_symlink(outside / "o.md", notes / "out.md");
  std::filesystem::create_symlink(outside / "not-yet.md", notes / "dangling-out.md");
  std::filesystem::create_symlink("../../outside/o.md", notes / "cat" / "relative-out.md");
  std::filesystem::create_directory_symlink(ws / "kept", notes / "in-workspace");
  std::filesystem::create_symlink("cat/n.md", notes / "in-notes.md");
  std::filesystem::create_symlink("absent.md", notes / "dangling-in.md");
  set_mtime(notes / "cat" / "n.md", 100);
  set_mtime(notes / "in-workspace", 200);
  set_mtime(notes / "in-notes.md", 300);
  set_mtime(notes / "dangling-in.md", 400);

  auto tree = get_file_tree(ws);
  ASSERT_TRUE(tree) << tree.error();
  EXPECT_EQ(outline(*tree), "cat/[n] in-workspace/[k] in-notes dangling-in");
}

// Hard names in the answer's text: the serializer's bytes, escapes and replacements alike.
TEST(NoteTree, TextIsTheSerializersBytes) {
  TempDir dir;
  const auto notes = dir.path() / "notes";
  write_file(notes / "q\"uote\\back" / "line\nfeed\x01.md", "");
  write_file(notes / "sep\xE2\x80\xA8" / "bad\xFF\xC3.md.md", "");
  write_file(notes / "sep\xE2\x80\xA8" / "\x7F\t.md", "");
  set_mtime(notes / "sep\xE2\x80\xA8" / "\x7F\t.md", 100);
  std::string text;
  ASSERT_TRUE(append_file_tree_json(dir.path().string(), text));
  auto tree = get_file_tree(dir.path());
  ASSERT_TRUE(tree) << tree.error();
  EXPECT_EQ(text, note_tree_json(*tree).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  EXPECT_NE(text.find(R"("path":"q\"uote\\back/line\nfeed\u0001.md","name":"line\nfeed\u0001")"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"name\":\"bad\xEF\xBF\xBD\xEF\xBF\xBD\""), std::string::npos) << text;
}

// FIFOs, sockets and links to them are never opened (a FIFO would block) and not listed.
TEST(NoteTree, SpecialFilesArePassedOver) {
  TempDir dir;
  const auto notes = dir.path() / "notes";
  write_file(notes / "a.md", "");
  write_file(notes / "sub" / "c.md", "");
  ASSERT_EQ(::mkfifo((notes / "b-pipe.md").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((notes / "sub" / "pipe.md").c_str(), 0600), 0);
  std::filesystem::create_symlink("b-pipe.md", notes / "to-pipe.md");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (notes / "s.md").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  auto tree = get_file_tree(dir.path());
  ::close(sock);
  ASSERT_TRUE(tree) << tree.error();
  EXPECT_EQ(outline(*tree), "sub/[c] a");
}

TEST(FolderWalk, VisitsEachFolderOnceAlongAPath) {
  TempDir dir;
  write_file(dir.path() / "a" / "b" / "f", "");
  std::filesystem::create_directory_symlink("../..", dir.path() / "a" / "b" / "loop");
  std::vector<std::string> seen;
  auto walked = walk_folder(dir.path(), [&](const FolderEntry& entry) -> Result<bool> {
    seen.push_back(entry.path.lexically_relative(dir.path()).string());
    return true;
  });
  ASSERT_TRUE(walked);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "a/b", "a/b/f"}));

  auto stopped = walk_folder(dir.path(), [](const FolderEntry&) -> Result<bool> { return fail("stop"); });
  EXPECT_EQ(stopped.error(), "stop");
}

}  // namespace
}  // namespace vardik_lib::commands::file
