// The image commands through vardik-invoke, the way the page calls them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "lib/image_codec/image_codec.h"
#include "image_fixtures.h"
#include "support/process.h"

namespace vardik_lib::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Builds one message on one line. dump() without an indent writes no line breaks and escapes those
// inside strings, so the trailing newline is the only separator between calls.
std::string call(const std::string& cmd, const json& args) {
  return json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
}

// Parses each line into ordered_json, which keeps members in the order of the text; the check of
// the asset's keys below relies on that.
std::vector<json> answers(const std::vector<std::string>& lines) {
  std::vector<json> out;
  for (const auto& line : lines) out.push_back(json::parse(line));
  return out;
}

// Tries the program in each PATH folder from left to right: with `/usr/bin:/bin` it asks for
// /usr/bin/xvfb-run, then /bin/xvfb-run. An unset PATH counts as empty and gives false.
bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    if (::access((std::string(dirs.substr(0, colon)) + "/" + program).c_str(), X_OK) == 0) return true;
    // The last folder has no colon after it. Without this break, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return false;
}

TEST(ImagesInvoke, ImportListAndCleanUp) {
  TempDir dir;
  const std::string ws = (dir.path() / "ws").string();
  const std::string images = ws + "/images";
  write_file(dir.path() / "pick.png", png_of(pattern_image(2, 2)));
  write_file(dir.path() / "ws" / "notes" / "n.md", "<img src=\"images/kept.png\" data-align=\"center\">");
  write_file(dir.path() / "ws" / "images" / "kept.png", "k");
  // The order matters: the import creates the file that the orphan listing then reports, and the
  // temporary picture is written before it is deleted. `aGk=` is base64 for `hi`, and 104, 105 are
  // the bytes of the same word.
  const std::string input =
      call("import_image", {{"workspacePath", ws}, {"imageDir", images}, {"sourcePath", (dir.path() / "pick.png").string()}}) +
      call("import_image", {{"workspacePath", ws}, {"imageDir", images}, {"sourcePath", ws + "/missing.png"}}) +
      call("get_orphaned_assets", {{"workspacePath", ws}}) +
      call("rebuild_image_index", {{"workspacePath", ws}}) +
      call("delete_orphaned_assets", {{"workspacePath", ws}, {"assetPaths", {"../pick.png"}}}) +
      call("save_image_to_file", {{"sourceType", "base64"}, {"sourceData", "aGk="}, {"destPath", ws + "/saved.png"}}) +
      call("write_image_to_temp", {{"imagePath", ws + "/temp-clipboard-1.png"}, {"imageData", {104, 105}}}) +
      call("delete_temp_file", {{"imagePath", ws + "/temp-clipboard-1.png"}}) +
      call("copy_image_to_clipboard", {{"imagePath", ws + "/none.png"}});
  const auto got = answers(invoke_lines(input));
  // The answers are read by position below, so a missing one has to stop the test here.
  ASSERT_EQ(got.size(), 9u);
  ASSERT_TRUE(got[0]["ok"]) << got[0];
  const std::string imported = got[0]["value"];
  // The rest of the name is chosen by the command, so only the prefix is fixed and the value is
  // carried on to the later checks.
  EXPECT_TRUE(imported.starts_with("images/imported-")) << imported;
  EXPECT_EQ(got[1], (json{{"ok", false}, {"error", "Source image file does not exist"}}));
  ASSERT_TRUE(got[2]["ok"]) << got[2];
  // One orphan out of two files: the note mentions kept.png, and no note mentions the imported
  // picture.
  ASSERT_EQ(got[2]["value"].size(), 1u);
  const json& asset = got[2]["value"][0];
  // Collects the keys in the order they were sent, so the comparison fixes the member order as
  // well as the names.
  std::vector<std::string> keys;
  for (const auto& [key, value] : asset.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "hash", "ext", "storage_path", "original_name", "mime_type",
                                            "size_bytes", "created_at", "updated_at", "status"}));
  EXPECT_EQ(asset["storage_path"], imported);
  EXPECT_EQ(got[3], (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(got[4], (json{{"ok", false}, {"error", "Invalid asset path: ../pick.png"}}));
  EXPECT_EQ(got[5]["ok"], true);
  EXPECT_EQ(read_file(dir.path() / "ws" / "saved.png"), "hi");
  EXPECT_EQ(got[6]["ok"], true);
  EXPECT_EQ(got[7]["ok"], true);
  EXPECT_FALSE(fs::exists(dir.path() / "ws" / "temp-clipboard-1.png"));
  EXPECT_EQ(got[8], (json{{"ok", false}, {"error", "Image file does not exist"}}));

  // This needs a second batch, because the path to delete is known only from the answer to the
  // first. The listing after the deletion must then be empty.
  const auto cleaned = answers(invoke_lines(
      call("delete_orphaned_assets", {{"workspacePath", ws}, {"assetPaths", {imported}}}) +
      call("get_orphaned_assets", {{"workspacePath", ws}})));
  EXPECT_EQ(cleaned[0], (json{{"ok", true}, {"value", {imported}}}));
  EXPECT_EQ(cleaned[1], (json{{"ok", true}, {"value", json::array()}}));
  EXPECT_TRUE(fs::exists(dir.path() / "ws" / "images" / "kept.png"));
}

// Through the real clipboard of a fresh X server: copy a file's picture, paste it back.
TEST(ImagesInvoke, ClipboardPictureRoundTripUnderXvfb) {
  if (!on_path("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir dir;
  const std::string ws = (dir.path() / "ws").string();
  // Unequal sides reveal a swap of width and height. The pixel comparison at the end also demands
  // that the WebP encoding, the clipboard and the saved PNG all lose nothing.
  const vardik_platform::RgbaImage picture = pattern_image(9, 5);
  write_file(dir.path() / "source.webp", webp_of(picture));
  // Both calls go to one process. Under X11 the clipboard's content is served by the program that
  // owns it, so that program must still be running when the picture is pasted.
  const std::string input =
      call("copy_image_to_clipboard", {{"imagePath", (dir.path() / "source.webp").string()}}) +
      call("save_clipboard_image", {{"workspacePath", ws}, {"imageDir", ws + "/images"}});
  // The -a option lets xvfb-run pick a free server number, so a display already in use does not
  // get in the way.
  const ProcessResult run = run_argv({"xvfb-run", "-a", VARDIK_INVOKE_PATH}, input);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<json> got;
  for (size_t start = 0; start < run.out.size();) {
    const size_t end = run.out.find('\n', start);
    got.push_back(json::parse(run.out.substr(start, end - start)));
    // The final line may lack a newline. Then end is npos, substr has taken the rest, and start
    // has to jump to the end, since npos + 1 would wrap to 0 and begin again.
    start = end == std::string::npos ? run.out.size() : end + 1;
  }
  ASSERT_EQ(got.size(), 2u) << run.out;
  ASSERT_EQ(got[0]["ok"], true) << got[0];
  ASSERT_EQ(got[1]["ok"], true) << got[1];
  const std::string reference = got[1]["value"];
  EXPECT_TRUE(reference.starts_with("images/pasted-")) << reference;
  // The returned reference is relative to the workspace, so it is joined to ws before the file is
  // read.
  auto decoded = image_codec::decode_rgba(read_file(fs::path(ws) / reference), "png");
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, picture.width);
  EXPECT_EQ(decoded->height, picture.height);
  EXPECT_EQ(decoded->pixels, picture.pixels);
}

}  // namespace
}  // namespace vardik_lib::test
