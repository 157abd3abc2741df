// Image sources mapped to files inside the workspace, for the PDF and the HTML exports.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "commands/export/image_inline.h"
#include "commands/export/image_source.h"
#include "lib/base64.h"
#include "lib/image_codec/image_codec.h"
#include "support/temp_dir.h"

namespace vardik_lib::commands::export_ {
namespace {

namespace fs = std::filesystem;

// What the page does to put a path into an asset URL.
std::string encode_uri_component(std::string_view text) {
  // The marks that encodeURIComponent leaves as they are. The slash is not among them, so
  // "/ws/a.png" becomes "%2Fws%2Fa.png", a single URL segment.
  static constexpr std::string_view kKeep = "-_.!~*'()";
  std::string out;
  for (const char c : text) {
    // std::isalnum is undefined for negative values, which bytes of UTF-8 text can be where char
    // is signed.
    const auto u = static_cast<unsigned char>(c);
    // The bound keeps a locale from counting bytes above 0x7F as letters, so they are escaped
    // instead.
    if (std::isalnum(u) && u < 0x80) out += c;
    else if (kKeep.find(c) != std::string_view::npos) out += c;
    else {
      // Room for the percent sign, two hex digits and the terminating zero: a space becomes "%20".
      // Escaping goes byte by byte, so a character of three UTF-8 bytes gives three escapes.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      out += hex;
    }
  }
  return out;
}

// Picture bytes as far as the signature test goes: the PNG signature and a tag.
std::string pic(std::string_view tag) { return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(tag); }

// Builds a new workspace for each test, with pictures in images/, one in the root, and one outside
// that is reachable only by climbing out or through a link. Each file carries its own tag, so the
// bytes tell which file was read.
class ImageSources : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_file(ws_path / "images/a.png", pic("PNG-A"));
    test::write_file(ws_path / "images/sp ace.png", pic("SPACE"));
    test::write_file(ws_path / "images/a+b.png", pic("PLUS"));
    test::write_file(ws_path / "top.png", pic("TOP"));
    // The folder lies beside the workspace, so two steps up from ws/images reach it, as in
    // "images/../../outside/secret.png".
    test::write_file(dir.path() / "outside/secret.png", pic("SECRET"));
    fs::create_directories(ws_path / "images/sub");
    // The link's own path lies inside the workspace, so only following it shows that the picture
    // is elsewhere.
    fs::create_symlink(dir.path() / "outside/secret.png", ws_path / "images/link.png");
  }
  // Only the path is escaped. The prefix stays literal because the resolver has to recognise it.
  std::string asset(const std::string& prefix, const fs::path& path) const {
    return prefix + encode_uri_component(path.string());
  }

  // Members are initialised in the order of declaration: ws_path is built from dir and ws from
  // ws_path, so these three must stay in this order.
  test::TempDir dir;
  const fs::path ws_path = dir.path() / "ws";
  const std::string ws = ws_path.string();
};

// A bare name is looked up in images/, while a leading slash means the workspace root: "top.png"
// is not found but "/top.png" is. Extra leading slashes change nothing.
TEST_F(ImageSources, ResolvedOnlyInsideTheWorkspace) {
  struct Case {
    std::string src;
    std::string expected;  // the path, or "!" and a part of the error
  };
  const std::string outside = (dir.path() / "outside/secret.png").string();
  // An asset URL is decoded once and must then be an absolute path. "%2F" in front of the
  // workspace path without its slash restores that path, and the plus in "a+b.png" stays a plus.
  // Prefixes match by case, so "DATA:" is taken for a file name.
  const Case cases[] = {
      {"images/a.png", ws + "/images/a.png"},
      {"/images/a.png", ws + "/images/a.png"},
      {"///images/a.png", ws + "/images/a.png"},
      {"a.png", ws + "/images/a.png"},
      {"/top.png", ws + "/top.png"},
      {"top.png", "!No such file or directory (os error 2)"},
      {asset("asset://localhost/", ws_path / "images/a.png"), ws + "/images/a.png"},
      {asset("http://asset.localhost/", ws_path / "images/a.png"), ws + "/images/a.png"},
      {asset("https://asset.localhost/", ws_path / "images/a.png"), ws + "/images/a.png"},
      {asset("asset://localhost/", ws_path / "images/sp ace.png"), ws + "/images/sp ace.png"},
      {"http://asset.localhost/" + ws + "/images/a+b.png", ws + "/images/a+b.png"},
      {"http://asset.localhost/images/a.png", "!outside the workspace"},  // not absolute once decoded
      {"http://asset.localhost/%2F" + ws.substr(1) + "/images/a+b.png", ws + "/images/a+b.png"},
      {"images\\a.png", "!No such file"},
      {"IMAGES/a.png", "!No such file"},
      {"./images/a.png", "!No such file"},
      {"https://example.com/a.png", "!No such file"},
      {"images/../../outside/secret.png", "!outside the workspace"},
      {"images/link.png", "!outside the workspace"},
      {outside, "!No such file"},  // an absolute src is read below the workspace folder
      {asset("asset://localhost/", outside), "!outside the workspace"},
      {"asset://localhost/%2Fetc%2Fpasswd%00.png", "!outside the workspace"},
      {"data:image/png;base64,AAAA", "!data URLs not supported"},
      {"DATA:image/png;base64,AAAA", "!No such file"},
  };
  for (const Case& c : cases) {
    auto path = resolve_image_path(c.src, ws);
    if (c.expected.starts_with("!")) {
      // The streamed message is evaluated only when the assertion fails, which is when path does
      // hold a value.
      ASSERT_FALSE(path) << c.src << " gave " << *path;
      // A partial match is enough here, since the table gives only the telling part of each error.
      EXPECT_NE(path.error().find(c.expected.substr(1)), std::string::npos) << c.src << ": " << path.error();
    } else {
      ASSERT_TRUE(path) << c.src << ": " << path.error();
      EXPECT_EQ(*path, c.expected) << c.src;
    }
  }
}

// File sources go through the workspace check and the signature test. Data URLs are decoded
// directly: "PNG-A" carries no PNG signature and is still accepted.
TEST_F(ImageSources, BytesFromFilesAndDataUrls) {
  struct Case {
    std::string src;
    std::string expected;  // the bytes, or "!" and the error
  };
  // The text after the comma is decoded as base64 whatever stands before it, so the rows without
  // ";base64" or with text/plain give the same bytes. Without a comma the URL is invalid. In the
  // broken row the newline, byte 10, follows four good symbols, hence offset 4. An empty source
  // names the images folder itself, which cannot be read as a file.
  const Case cases[] = {
      {"images/a.png", pic("PNG-A")},
      {"data:image/png;base64,UE5HLUE=", "PNG-A"},
      {"data:image/png,UE5HLUE=", "PNG-A"},
      {"data:text/plain;base64,UE5HLUE=", "PNG-A"},
      {"data:,", ""},
      {"data:image/png;base64", "!Invalid data URL"},
      {"data:image/png;base64,UE5H\nLUE=", "!Invalid symbol 10, offset 4."},
      {"images/sub", "!Is a directory (os error 21) (" + ws + "/images/sub)"},
      {"", "!Is a directory (os error 21) (" + ws + "/images/)"},
      {"images/link.png", "!Image is outside the workspace folder (" + ws + "/images/link.png)"},
  };
  for (const Case& c : cases) {
    auto bytes = load_image_bytes(c.src, ws);
    if (c.expected.starts_with("!")) {
      ASSERT_FALSE(bytes) << c.src;
      // Errors are compared whole, including the path in brackets that file errors carry.
      EXPECT_EQ(bytes.error(), c.expected.substr(1)) << c.src;
    } else {
      ASSERT_TRUE(bytes) << c.src << ": " << bytes.error();
      EXPECT_EQ(*bytes, c.expected) << c.src;
    }
  }
}

// The rewrite works on text: a tag changes only if its source resolves to a readable picture, and
// otherwise stays exactly as written. Remote and data sources are left alone too.
TEST_F(ImageSources, InliningForHtmlExport) {
  // The same name exists in images/ and in the root with different bytes, so the output shows
  // which folder a source was read from.
  test::write_file(ws_path / "images/cat.png", pic("CAT"));
  test::write_file(ws_path / "cat.png", pic("TOPCAT"));
  test::write_file(ws_path / "images/dog.png", pic("DOG"));
  test::write_file(ws_path / "images/empty.png", "");
  // The last name really contains "?v=1", and no plain q.jpg exists. The asset row ending in
  // "?v=1" therefore shows that the query stays part of the file name but is ignored when the type
  // is chosen.
  for (const char* name : {"x.JPG", "x.jpeg", "x.jpg", "x.gif", "x.webp", "x.bmp", "x", "q.jpg?v=1"}) {
    test::write_file(ws_path / "images" / name, pic("IMG"));
  }
  const std::string cat = "data:image/png;base64," + base64::encode(pic("CAT"));
  const std::string img = base64::encode(pic("IMG"));
  struct Case {
    std::string html, expected;
  };
  // Matching is literal: lower-case img and src, double quotes and no blanks around the equals
  // sign. In a tag with both src and data-src the last match is replaced, so "dog.png" is inlined
  // and "cat.png" stays. Types depend on case as well: "x.jpg" gives image/jpeg, but "x.JPG",
  // "x.bmp" and a name without an ending fall back to image/png.
  const Case cases[] = {
      {"<p>no images</p>", "<p>no images</p>"},
      {"<img src=\"images/cat.png\">", "<img src=\"" + cat + "\">"},
      {"<img src=\"/images/cat.png\">", "<img src=\"" + cat + "\">"},
      {"<img src=\"///images/cat.png\">", "<img src=\"" + cat + "\">"},
      {"<img src=\"cat.png\">", "<img src=\"" + cat + "\">"},
      {"<img src=\"/cat.png\">", "<img src=\"data:image/png;base64," + base64::encode(pic("TOPCAT")) + "\">"},
      {"<img src=\"./images/cat.png\"><img src=\"images\\cat.png\"><img src=\"IMAGES/cat.png\">",
       "<img src=\"./images/cat.png\"><img src=\"images\\cat.png\"><img src=\"IMAGES/cat.png\">"},
      {"<img alt=\"a\" src=\"images/cat.png\" width=\"10\" />", "<img alt=\"a\" src=\"" + cat + "\" width=\"10\" />"},
      {"<IMG src=\"cat.png\"><img SRC=\"cat.png\"><img src='cat.png'><img src = \"cat.png\"><img src=\"\">",
       "<IMG src=\"cat.png\"><img SRC=\"cat.png\"><img src='cat.png'><img src = \"cat.png\"><img src=\"\">"},
      {"<img src=\"cat.png\" data-src=\"dog.png\">",
       "<img src=\"cat.png\" data-src=\"data:image/png;base64," + base64::encode(pic("DOG")) + "\">"},
      {"<img src=\"x.JPG\">", "<img src=\"data:image/png;base64," + img + "\">"},
      {"<img src=\"x.jpeg\">", "<img src=\"data:image/jpeg;base64," + img + "\">"},
      {"<img src=\"x.jpg\">", "<img src=\"data:image/jpeg;base64," + img + "\">"},
      {"<img src=\"x.gif\">", "<img src=\"data:image/gif;base64," + img + "\">"},
      {"<img src=\"x.webp\">", "<img src=\"data:image/webp;base64," + img + "\">"},
      {"<img src=\"x.bmp\"><img src=\"x\">",
       "<img src=\"data:image/png;base64," + img + "\"><img src=\"data:image/png;base64," + img + "\">"},
      {"<img src=\"" + asset("asset://localhost/", ws_path / "images/q.jpg") + "?v=1\">",
       "<img src=\"data:image/jpeg;base64," + img + "\">"},
      {"<img src=\"" + asset("http://asset.localhost/", ws_path / "images/sp ace.png") + "\">",
       "<img src=\"data:image/png;base64," + base64::encode(pic("SPACE")) + "\">"},
      {"<img src=\"images/cat.png\"><img src=\"images/cat.png\">",
       "<img src=\"" + cat + "\"><img src=\"" + cat + "\">"},
      {"<img src=\"empty.png\">", "<img src=\"empty.png\">"},  // no bytes hold no picture
      {"<img src=\"https://example.com/cat.png\"><img src=\"data:image/gif;base64,R0\">",
       "<img src=\"https://example.com/cat.png\"><img src=\"data:image/gif;base64,R0\">"},
      {"<img src=\"missing.png\"><img src=\"sub\"><img src=\"images/../../outside/secret.png\"><img src=\"link.png\">"
       "<img src=\"" + asset("https://asset.localhost/", dir.path() / "outside/secret.png") + "\"><img src=\"cat.png\">",
       "<img src=\"missing.png\"><img src=\"sub\"><img src=\"images/../../outside/secret.png\"><img src=\"link.png\">"
       "<img src=\"" + asset("https://asset.localhost/", dir.path() / "outside/secret.png") + "\"><img src=\"" + cat +
           "\">"},
  };
  for (const Case& c : cases) {
    auto html = process_images_in_html(c.html, ws);
    // Rows with unreadable sources must succeed too, because one bad image does not fail the whole
    // export.
    ASSERT_TRUE(html) << html.error();
    EXPECT_EQ(*html, c.expected) << c.html;
  }
}

// The content decides whether a file may be inlined, not its name. Near misses are refused: "BMW
// notes" begins like a bitmap, "GIF8" is too short, "<svgx>" is another element, and an svg tag
// inside an unclosed comment does not count. A real SVG may have a byte order mark, a prolog,
// comments and a doctype before its root.
TEST_F(ImageSources, OnlyPicturesLeaveInAnExport) {
  struct Case {
    std::string name, bytes;
    // Decides both expectations: whether the tag is inlined and whether load_image_bytes succeeds.
    bool picture;
  };
  // The length is given because the header holds zero bytes. Built from the bare literal, the
  // string would stop after its first three characters.
  const std::string bmp = std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18);
  // Named .png throughout, so that every inlined one is "image/png" (the type comes from the name).
  const Case cases[] = {
      {"png.png", pic(""), true},
      {"jpeg.png", "\xFF\xD8\xFF\xE0", true},
      {"gif87.png", "GIF87a", true},
      {"gif89.png", "GIF89a", true},
      {"webp.png", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), true},
      {"bmp.png", bmp, true},
      {"plain-svg.png", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", true},
      {"prolog-svg.png", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- drawn -->\n<!DOCTYPE svg [<!ENTITY a \"b>\">]>\n<svg>", true},
      {"settings.png", "{\n  \"theme\": \"x\"\n}", false},
      {"note.png", "---\nid: 1\n---\nprivate", false},
      {"index.png", std::string("SQLite format 3\0", 16), false},
      {"letter.bmp", "BMW notes, not a bitmap header at all", false},
      {"short.gif", "GIF8", false},
      {"riff.webp", "RIFF\0\0\0\0WAVE", false},
      {"page.svg", "<svgx>", false},
      {"html.svg", "<html><svg></svg></html>", false},
      {"open.svg", "<!-- <svg>", false},
  };
  // All tags are gathered into one document, so the final check also shows that a refused file
  // does not disturb the pictures around it or their order.
  std::string html, expected;
  for (const Case& c : cases) {
    test::write_file(ws_path / "images" / c.name, c.bytes);
    const std::string tag = "<img src=\"" + c.name + "\">";
    html += tag;
    expected += c.picture ? "<img src=\"data:image/png;base64," + base64::encode(c.bytes) + "\">" : tag;
    // The loader reports the refusal that the HTML rewrite passes over in silence, so both are
    // checked on the same file.
    auto bytes = load_image_bytes(c.name, ws);
    if (c.picture) {
      EXPECT_TRUE(bytes) << c.name << ": " << bytes.error();
    } else {
      ASSERT_FALSE(bytes) << c.name;
      EXPECT_EQ(bytes.error(), "Not an image (" + ws + "/images/" + c.name + ")");
    }
  }
  // Workspace files named as sources, as a shared note could name them.
  test::write_file(ws_path / "settings.json", "{}");
  test::write_file(ws_path / "notes/private.md", "secret");
  // The leading slash makes these sources resolve to existing files in the workspace, so only
  // their content can keep them out.
  const std::string own = "<img src=\"/settings.json\"><img src=\"/notes/private.md\">";
  auto inlined = process_images_in_html(html + own, ws);
  ASSERT_TRUE(inlined) << inlined.error();
  EXPECT_EQ(*inlined, expected + own);
}

TEST_F(ImageSources, SpecialAndOversizedFilesAreNotRead) {
  // Opening a pipe that has no writer would normally block, so a loader that opened it before
  // checking its kind could hang this test.
  ASSERT_EQ(::mkfifo((ws_path / "images/pipe.png").c_str(), 0600), 0);
  // A sparse file just over the decoders' bound: refused by its size, before any read.
  {
    const fs::path big = ws_path / "images/big.png";
    test::write_file(big, pic(""));
    // Growing the file keeps the PNG signature at its start, so the refusal can only come from the
    // size, one byte over the limit.
    fs::resize_file(big, image_codec::kMaxImageFileBytes + 1);
  }
  const std::pair<std::string, std::string> cases[] = {
      {"pipe.png", "Not a regular file (" + ws + "/images/pipe.png)"},
      {"big.png", "File is larger than 2147483647 bytes (" + ws + "/images/big.png)"},
  };
  for (const auto& [src, error] : cases) {
    auto bytes = load_image_bytes(src, ws);
    ASSERT_FALSE(bytes) << src;
    EXPECT_EQ(bytes.error(), error);
    const std::string tag = "<img src=\"" + src + "\">";
    // A failed call becomes an empty string, which differs from the tag, so this one check catches
    // both a failure and a changed tag.
    EXPECT_EQ(process_images_in_html(tag, ws).value_or(""), tag);
  }
}

}  // namespace
}  // namespace vardik_lib::commands::export_
