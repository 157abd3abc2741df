// Image sources mapped to files inside the workspace, for the PDF and the HTML exports.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/export/image_inline.h"
#include "commands/export/image_source.h"
#include "lib/base64.h"
#include "support/temp_dir.h"

namespace vardik_lib::commands::export_ {
namespace {

namespace fs = std::filesystem;

// What the page does to put a path into an asset URL.
std::string encode_uri_component(std::string_view text) {
  static constexpr std::string_view kKeep = "-_.!~*'()";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) && u < 0x80) out += c;
    else if (kKeep.find(c) != std::string_view::npos) out += c;
    else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      out += hex;
    }
  }
  return out;
}

class ImageSources : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_file(ws_path / "images/a.png", "PNG-A");
    test::write_file(ws_path / "images/sp ace.png", "SPACE");
    test::write_file(ws_path / "images/a+b.png", "PLUS");
    test::write_file(ws_path / "top.png", "TOP");
    test::write_file(dir.path() / "outside/secret.png", "SECRET");
    fs::create_directories(ws_path / "images/sub");
    fs::create_symlink(dir.path() / "outside/secret.png", ws_path / "images/link.png");
  }
  std::string asset(const std::string& prefix, const fs::path& path) const {
    return prefix + encode_uri_component(path.string());
  }

  test::TempDir dir;
  const fs::path ws_path = dir.path() / "ws";
  const std::string ws = ws_path.string();
};

TEST_F(ImageSources, ResolvedOnlyInsideTheWorkspace) {
  struct Case {
    std::string src;
    std::string expected;  // the path, or "!" and a part of the error
  };
  const std::string outside = (dir.path() / "outside/secret.png").string();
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
      ASSERT_FALSE(path) << c.src << " gave " << *path;
      EXPECT_NE(path.error().find(c.expected.substr(1)), std::string::npos) << c.src << ": " << path.error();
    } else {
      ASSERT_TRUE(path) << c.src << ": " << path.error();
      EXPECT_EQ(*path, c.expected) << c.src;
    }
  }
}

TEST_F(ImageSources, BytesFromFilesAndDataUrls) {
  struct Case {
    std::string src;
    std::string expected;  // the bytes, or "!" and the error
  };
  const Case cases[] = {
      {"images/a.png", "PNG-A"},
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
      EXPECT_EQ(bytes.error(), c.expected.substr(1)) << c.src;
    } else {
      ASSERT_TRUE(bytes) << c.src << ": " << bytes.error();
      EXPECT_EQ(*bytes, c.expected) << c.src;
    }
  }
}

TEST_F(ImageSources, InliningForHtmlExport) {
  test::write_file(ws_path / "images/cat.png", "CAT");
  test::write_file(ws_path / "cat.png", "TOPCAT");
  test::write_file(ws_path / "images/dog.png", "DOG");
  test::write_file(ws_path / "images/empty.png", "");
  for (const char* name : {"x.JPG", "x.jpeg", "x.jpg", "x.gif", "x.webp", "x.bmp", "x", "q.jpg?v=1"}) {
    test::write_file(ws_path / "images" / name, "IMG");
  }
  const std::string cat = "data:image/png;base64," + base64::encode("CAT");
  const std::string img = base64::encode("IMG");
  struct Case {
    std::string html, expected;
  };
  const Case cases[] = {
      {"<p>no images</p>", "<p>no images</p>"},
      {"<img src=\"images/cat.png\">", "<img src=\"" + cat + "\">"},
      {"<img src=\"/images/cat.png\">", "<img src=\"" + cat + "\">"},
      {"<img src=\"///images/cat.png\">", "<img src=\"" + cat + "\">"},
      {"<img src=\"cat.png\">", "<img src=\"" + cat + "\">"},
      {"<img src=\"/cat.png\">", "<img src=\"data:image/png;base64," + base64::encode("TOPCAT") + "\">"},
      {"<img src=\"./images/cat.png\"><img src=\"images\\cat.png\"><img src=\"IMAGES/cat.png\">",
       "<img src=\"./images/cat.png\"><img src=\"images\\cat.png\"><img src=\"IMAGES/cat.png\">"},
      {"<img alt=\"a\" src=\"images/cat.png\" width=\"10\" />", "<img alt=\"a\" src=\"" + cat + "\" width=\"10\" />"},
      {"<IMG src=\"cat.png\"><img SRC=\"cat.png\"><img src='cat.png'><img src = \"cat.png\"><img src=\"\">",
       "<IMG src=\"cat.png\"><img SRC=\"cat.png\"><img src='cat.png'><img src = \"cat.png\"><img src=\"\">"},
      {"<img src=\"cat.png\" data-src=\"dog.png\">",
       "<img src=\"cat.png\" data-src=\"data:image/png;base64," + base64::encode("DOG") + "\">"},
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
       "<img src=\"data:image/png;base64," + base64::encode("SPACE") + "\">"},
      {"<img src=\"images/cat.png\"><img src=\"images/cat.png\">",
       "<img src=\"" + cat + "\"><img src=\"" + cat + "\">"},
      {"<img src=\"empty.png\">", "<img src=\"data:image/png;base64,\">"},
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
    ASSERT_TRUE(html) << html.error();
    EXPECT_EQ(*html, c.expected) << c.html;
  }
}

}  // namespace
}  // namespace vardik_lib::commands::export_
