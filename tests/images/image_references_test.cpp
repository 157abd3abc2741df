#include "assets/image_references.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "support/temp_dir.h"

namespace vardik_lib::test {
namespace {

namespace fs = std::filesystem;

// Puts the references in byte order, so that comparisons and failure messages do not depend on the
// order in which the set iterates.
std::vector<std::string> sorted(const ImageReferenceSet& set) {
  std::vector<std::string> out(set.begin(), set.end());
  std::sort(out.begin(), out.end());
  return out;
}

// Percent-encodes byte by byte, leaving the same characters bare as JavaScript's
// encodeURIComponent. Slashes are encoded too, so a whole absolute path becomes one URL component:
// `/u.png` turns into `%2Fu.png`.
std::string encode_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // std::isalnum is undefined for negative values, and a signed char would also give a negative
    // index into kHex after the shift.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      // High four bits first: a slash is 0x2F, so the digits are kHex[2] and kHex[15], giving
      // `%2F`.
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

struct Scanner {
  Regex markdown = *Regex::compile(kMarkdownImagePattern);
  Regex html = *Regex::compile(kHtmlImagePattern);

  Result<ImageReferenceSet> scan(const fs::path& workspace) const {
    ImageReferenceSet references;
    // The reader is given the whole workspace while the walk starts at notes, so a link inside
    // notes may lead to another folder of the workspace.
    const ImageSourceReader reader(workspace);
    auto done = collect_referenced_images(workspace / "notes", markdown, html, reader, references);
    // An error drops the references gathered so far; a caller never gets a partial set.
    if (!done) return fail(done.error());
    return references;
  }
};

// Whether a note holding `text` keeps images/<file> (the file the row is about).
TEST(ImageReferences, WhatANoteKeeps) {
  TempDir dir;
  const fs::path ws = dir.path() / "ws";
  fs::create_directories(ws / "images");
  const std::string abs = (ws / "images").string();
  struct Case {
    std::string text;
    std::string file;
    bool kept;
  };
  // Kept rows cover titles, angle brackets, queries, fragments, percent escapes, HTML entities and
  // asset URLs: `images/q.png?v=2` loses its query and keeps q.png, `images/g%20h.png` keeps `g
  // h.png`. Refused rows differ in one respect each: a capital in the folder name, a leading
  // slash, a web host, a foreign absolute path, an upper-case tag, or a link without the
  // exclamation mark.
  const Case cases[] = {
      {"![a](images/a.png)", "a.png", true},
      {"<img src=\"images/b.png\" data-align=\"center\">", "b.png", true},
      {"![a](images/t.png \"A title\")", "t.png", true},
      {"![a](<images/sp ace.png>)", "sp ace.png", true},
      {"![a](images/q.png?v=2)", "q.png", true},
      {"![a](images/f.png#frag)", "f.png", true},
      {"![a](images/g%20h.png)", "g h.png", true},
      {"![a](images%2Fe.png)", "e.png", true},
      {"![a](./images/d.png)", "d.png", true},
      {"<img src=\"images/x&amp;y.png\">", "x&y.png", true},
      {"<img src=\"asset://localhost/images/c.png\">", "c.png", true},
      {"<img src=\"asset://localhost/asset://localhost/images/c2.png\">", "c2.png", true},
      {"<img src=\"asset://localhost/" + encode_component(abs + "/u.png") + "\" data-align=\"left\">", "u.png", true},
      {"<img src=\"http://asset.localhost/" + encode_component(abs + "/v.png") + "\">", "v.png", true},
      {"<img src=\"https://asset.localhost/" + encode_component(abs + "/w.png") + "\">", "w.png", true},
      {"![a](" + abs + "/abs.png)", "abs.png", true},
      {"<img src=\"images/s1.png\" data-src=\"other.png\">", "s1.png", true},
      {"<img data-align=\"center\" src='images/s2.png' src=\"x\">", "s2.png", true},
      {"![a](images/\xff\xfe.png)", "\xEF\xBF\xBD\xEF\xBF\xBD.png", true},  // lossy read
      {"![a](Images/k.png)", "k.png", false},
      {"![a](/images/k.png)", "k.png", false},
      {"![a](https://example.com/images/k.png)", "k.png", false},
      {"<img src=\"asset://localhost/" + encode_component("/elsewhere/images/k.png") + "\">", "k.png", false},
      {"<IMG SRC=\"images/k.png\">", "k.png", false},
      {"[link](images/k.png)", "k.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each row starts without notes, so a reference left by an earlier row cannot satisfy this
    // one.
    fs::remove_all(ws / "notes");
    write_file(ws / "notes" / "n.md", c.text);
    auto found = Scanner().scan(ws);
    ASSERT_TRUE(found) << found.error();
    // Only membership is tested. A row does not claim that its file is the sole reference found.
    EXPECT_EQ(found->contains("images/" + c.file), c.kept) << ::testing::PrintToString(sorted(*found));
  }
}

TEST(ImageReferences, WalksNotesOnly) {
  TempDir dir;
  const fs::path ws = dir.path();
  write_file(ws / "notes" / "top.md", "![a](images/top.png)");
  write_file(ws / "notes" / "a" / "b" / "c" / "deep.md", "<img src=\"images/deep.png\">");
  // This note and the next two must add nothing: the extension is matched with its case, and a
  // name consisting of `.md` alone is not a note.
  write_file(ws / "notes" / "NOTE.MD", "![a](images/upper.png)");
  write_file(ws / "notes" / "notes.txt", "![a](images/txt.png)");
  write_file(ws / "notes" / ".md", "![a](images/dot.png)");
  // The link points back at its own ancestor, so a walk that followed it blindly would go through
  // a/loop/a/loop and so on.
  fs::create_directory_symlink(ws / "notes", ws / "notes" / "a" / "loop");  // no endless walk
  // A link without a target is passed over silently, unlike the self-referring link in the last
  // test, which fails the scan.
  fs::create_symlink(ws / "gone.md", ws / "notes" / "dangling.md");          // holds no text
  auto found = Scanner().scan(ws);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(sorted(*found), (std::vector<std::string>{"images/deep.png", "images/top.png"}));
}

// A note or folder reached through a link is read only where the link stays in the workspace;
// the notes folder itself may lie elsewhere.
TEST(ImageReferences, LinksLeadingOutAreNotRead) {
  TempDir dir;
  const fs::path ws = dir.path() / "ws";
  // A sibling of the workspace, so paths into it do not begin with the workspace path.
  const fs::path outside = dir.path() / "outside";
  write_file(outside / "o.md", "![a](images/out-file.png)");
  write_file(outside / "dir" / "d.md", "![a](images/out-folder.png)");
  write_file(ws / "other" / "in.md", "![a](images/in-file.png)");
  write_file(ws / "other" / "dir" / "d.md", "![a](images/in-folder.png)");
  write_file(ws / "notes" / "own.md", "![a](images/own.png)");
  fs::create_symlink(outside / "o.md", ws / "notes" / "out.md");
  fs::create_directory_symlink(outside / "dir", ws / "notes" / "out");
  // A relative target is resolved from the folder holding the link, here to ws/other/in.md. The
  // folder link below uses an absolute target, so both forms are covered.
  fs::create_symlink("../other/in.md", ws / "notes" / "in.md");
  fs::create_directory_symlink(ws / "other" / "dir", ws / "notes" / "in");
  // Opening a pipe for reading blocks until a writer appears, and none does here. A scan that
  // opened every name ending in .md would hang on this one.
  ASSERT_EQ(::mkfifo((ws / "notes" / "pipe.md").c_str(), 0600), 0);
  const std::vector<std::string> expected = {"images/in-file.png", "images/in-folder.png", "images/own.png"};
  auto found = Scanner().scan(ws);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(sorted(*found), expected);

  // Second round: notes becomes a link to a folder outside the workspace. Its own notes must still
  // be read, while out.md and out inside it still lead outside and stay unread.
  fs::rename(ws / "notes", dir.path() / "notes-elsewhere");
  fs::create_directory_symlink(dir.path() / "notes-elsewhere", ws / "notes");
  // After the move the relative target would resolve to other/in.md beside the workspace, which
  // does not exist, so the link is made again with an absolute target.
  fs::remove(dir.path() / "notes-elsewhere" / "in.md");
  fs::create_symlink(ws / "other" / "in.md", dir.path() / "notes-elsewhere" / "in.md");
  found = Scanner().scan(ws);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(sorted(*found), expected);
}

TEST(ImageReferences, LongNoteWithAnOpenLink) {
  TempDir dir;
  // The second image is opened but never closed, followed by 200,000 characters. The scan has to
  // get through that tail without an error, keep the reference found before it, and not count the
  // open one.
  std::string text = "<img src=\"images/kept.png\">\n![start](images/";
  text.append(200000, 'x');
  write_file(dir.path() / "notes" / "long.md", text);
  auto found = Scanner().scan(dir.path());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(sorted(*found), (std::vector<std::string>{"images/kept.png"}));
}

TEST(ImageReferences, UnreadableNoteFailsTheScan) {
  TempDir dir;
  // A readable note sits beside the broken one, to show that one unreadable note fails the whole
  // scan rather than being left out of the result.
  write_file(dir.path() / "notes" / "fine.md", "![a](images/a.png)");
  fs::create_symlink("loop.md", dir.path() / "notes" / "loop.md");  // opening it fails with ELOOP
  auto found = Scanner().scan(dir.path());
  ASSERT_FALSE(found);
  // Error number 40 is ELOOP on Linux, so this expected text is tied to that platform.
  EXPECT_EQ(found.error(), "Too many levels of symbolic links (os error 40) (" +
                               (dir.path() / "notes" / "loop.md").string() + ")");
}

}  // namespace
}  // namespace vardik_lib::test
