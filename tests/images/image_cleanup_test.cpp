/*
 * Checks the search for images that no note refers to, and the deletion of images by
 * workspace-relative path. Each test builds a workspace with an images folder, and where needed a
 * notes folder, in a temporary directory. The search tests compare sorted paths and then the
 * fields of single entries; the deletion tests look at the disk afterwards to see what went and
 * what stayed. Symbolic links appear throughout, since they decide what counts as inside the
 * workspace. Some expected messages carry Linux error numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "lib/image_cleanup/asset_deletion.h"
#include "lib/image_cleanup/orphaned_assets.h"
#include "support/temp_dir.h"

namespace vardik_lib::test {
namespace {

namespace fs = std::filesystem;
using namespace vardik_lib::image_cleanup_commands;

std::vector<std::string> storage_paths(const std::vector<assets::Asset>& list) {
  std::vector<std::string> out;
  for (const auto& asset : list) out.push_back(asset.storage_path);
  // Directory listing order is unspecified, so the paths are sorted before they are compared.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(OrphanedAssets, ExtensionsCaseAndReferences) {
  TempDir dir;
  const fs::path ws = dir.path();
  EXPECT_TRUE(get_orphaned_assets(ws.string())->empty());  // no images folder

  // The mix of a.png and A.png needs a file system that tells case apart. A bare .png is a hidden
  // file with no extension, so it is left out along with the svg, the txt and README.
  for (const char* name : {"a.png", "A.png", "b.png", "x.PNG", "y.Jpeg", "z.webp", "g.gif", "m.bmp", "p.jpg", "x.svg",
                           "y.txt", "README", ".png"}) {
    write_file(ws / "images" / name, std::string(7, 'i'));
  }
  // A folder is not an image whatever its name says, and the search does not go down into it.
  fs::create_directories(ws / "images" / "folder.png" / "inner");
  write_file(ws / "images" / "folder.png" / "inner" / "deep.png", "d");
  // A link to an image inside the folder is listed under its own name; one that leads nowhere is
  // skipped.
  fs::create_symlink(ws / "images" / "m.bmp", ws / "images" / "link.bmp");
  fs::create_symlink(ws / "nowhere.png", ws / "images" / "dangling.png");

  // No notes folder: every image file is listed.
  auto all = get_orphaned_assets(ws.string());
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(storage_paths(*all),
            (std::vector<std::string>{"images/A.png", "images/a.png", "images/b.png", "images/g.gif", "images/link.bmp",
                                      "images/m.bmp", "images/p.jpg", "images/x.PNG", "images/y.Jpeg",
                                      "images/z.webp"}));

  // References compare with case: images/B.png does not protect b.png. Only a.png drops out, so
  // ten entries become nine.
  write_file(ws / "notes" / "n.md", "![a](images/a.png) ![b](images/B.png)");
  auto orphans = get_orphaned_assets(ws.string());
  ASSERT_TRUE(orphans) << orphans.error();
  EXPECT_EQ(orphans->size(), all->size() - 1);
  const auto by_path = [&](const std::string& path) {
    return *std::find_if(orphans->begin(), orphans->end(), [&](const auto& a) { return a.storage_path == path; });
  };
  // The shape of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
  // 9, a or b.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (const auto& [path, ext] : std::vector<std::pair<std::string, std::string>>{
           {"images/x.PNG", "png"}, {"images/y.Jpeg", "jpeg"}, {"images/z.webp", "webp"}, {"images/A.png", "png"}}) {
    const assets::Asset asset = by_path(path);
    EXPECT_EQ(asset.ext, ext);
    // The first 7 characters are "images/". The original name keeps its case, whereas ext is
    // lower-cased.
    EXPECT_EQ(asset.original_name, path.substr(7));
    EXPECT_EQ(asset.hash, "");
    EXPECT_EQ(asset.mime_type, std::nullopt);
    EXPECT_EQ(asset.size_bytes, 7);
    EXPECT_EQ(asset.status, "active");
    EXPECT_TRUE(std::regex_match(asset.id, uuid)) << asset.id;
    EXPECT_TRUE(asset.created_at.ends_with("+00:00"));
  }
  auto again = get_orphaned_assets(ws.string());
  ASSERT_TRUE(again);
  // An id is made afresh on each search, so it cannot be used to recognise the same image in a
  // later one.
  EXPECT_NE(again->front().id, orphans->front().id);
}

TEST(OrphanedAssets, ImagesLinkedFromOutsideAreNotListed) {
  TempDir dir;
  write_file(dir.path() / "outside" / "o.png", "o");
  write_file(dir.path() / "ws" / "other" / "i.png", "i");
  const fs::path images = dir.path() / "ws" / "images";
  write_file(images / "own.png", "own");
  fs::create_symlink(dir.path() / "outside" / "o.png", images / "out.png");
  // The target is relative to the images folder and ends in ws/other. The limit is therefore the
  // workspace, not the images folder: this link is listed, while the one leading out of ws is not.
  fs::create_symlink("../other/i.png", images / "in.png");
  auto listed = get_orphaned_assets((dir.path() / "ws").string());
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(storage_paths(*listed), (std::vector<std::string>{"images/in.png", "images/own.png"}));
}

TEST(OrphanedAssets, UnreadableNoteFailsInsteadOfListing) {
  TempDir dir;
  write_file(dir.path() / "images" / "used.png", "u");
  fs::create_directories(dir.path() / "notes");
  // The link points at itself, so opening it fails with error 40. An unread note might refer to
  // used.png, so the whole search must fail instead of reporting that image as unused.
  fs::create_symlink("self.md", dir.path() / "notes" / "self.md");
  auto listed = get_orphaned_assets(dir.path().string());
  ASSERT_FALSE(listed);
  EXPECT_TRUE(listed.error().starts_with("Too many levels of symbolic links (os error 40)")) << listed.error();
}

TEST(AssetDeletion, PathsMustStayInTheImagesFolder) {
  TempDir dir;
  const fs::path ws = dir.path() / "ws";
  write_file(ws / "images" / "a.png", "a");
  write_file(ws / "notes" / "n.md", "note");
  write_file(dir.path() / "outside.png", "o");
  // Gives a path that looks as if it lies in images but passes through a link to the parent of the
  // workspace.
  fs::create_directory_symlink(dir.path(), ws / "images" / "escape");
  for (const std::string& path : std::vector<std::string>{"", "/etc/passwd", (dir.path() / "outside.png").string(), "../outside.png",
                                 "images/../notes/n.md", "images/..\\..\\outside.png", "notes/n.md", "images",
                                 "images/", "images/.", "C:/x.png", "\\images\\a.png", "a.png",
                                 "images/escape/outside.png"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(delete_asset_by_id(path, ws.string()).error(), "Invalid asset path: " + path);
    // The good path comes first on purpose. If paths were checked one at a time during deletion,
    // a.png would be gone before the bad one was met.
    EXPECT_EQ(delete_orphaned_assets(ws.string(), {"images/a.png", path}).error(), "Invalid asset path: " + path);
  }
  EXPECT_EQ(read_file(ws / "images" / "a.png"), "a");  // a list with one bad path deletes nothing
  EXPECT_EQ(read_file(ws / "notes" / "n.md"), "note");
  EXPECT_EQ(read_file(dir.path() / "outside.png"), "o");

  EXPECT_TRUE(delete_asset_by_id("./images/a.png", ws.string()));
  EXPECT_FALSE(fs::exists(ws / "images" / "a.png"));
  EXPECT_TRUE(delete_asset_by_id("images/a.png", ws.string()));  // missing: no error
  // A link as the last part of the path may be removed, unlike a path that goes on through it.
  EXPECT_TRUE(delete_asset_by_id("images/escape", ws.string()));  // the link itself, not what it leads to
  EXPECT_TRUE(fs::exists(dir.path() / "outside.png"));
}

TEST(AssetDeletion, StopsAtTheFirstFailure) {
  TempDir dir;
  const fs::path ws = dir.path();
  write_file(ws / "images" / "1.png", "1");
  // A folder in the place of the second image makes its removal fail. The first image is already
  // gone by then and is not restored, and the third is not reached.
  fs::create_directories(ws / "images" / "2.png");
  write_file(ws / "images" / "3.png", "3");
  auto failed = delete_orphaned_assets(ws.string(), {"images/1.png", "images/2.png", "images/3.png"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(ws / "images" / "1.png"));
  EXPECT_TRUE(fs::exists(ws / "images" / "3.png"));

  auto deleted = delete_orphaned_assets(ws.string(), {"images/3.png", "images/gone.png"});
  ASSERT_TRUE(deleted) << deleted.error();
  // A path that was already missing is still reported among the deleted ones.
  EXPECT_EQ(*deleted, (std::vector<std::string>{"images/3.png", "images/gone.png"}));
  EXPECT_FALSE(fs::exists(ws / "images" / "3.png"));
}

}  // namespace
}  // namespace vardik_lib::test
