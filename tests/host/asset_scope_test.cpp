/*
 * Checks which percent-encoded asset paths are resolved to a file and which are refused, using
 * real folders and links in a temporary directory. The paths are encoded by a local helper and
 * passed to `resolve_asset_path` together with three scope folders, and what counts is where a
 * path ends after links and ".." are resolved. A second test checks how the scope folders are
 * derived from the environment of the process.
 */
#include <gtest/gtest.h>

#include "lib/manifest/asset_scope.h"
#include "support/temp_dir.h"

namespace vardik_lib::manifest {
namespace {

std::string encode(const std::string& path) {
  std::string out;
  // The bytes are taken as unsigned because `std::isalnum` is undefined for negative values, and a
  // negative char would print as more than two hex digits. A slash is escaped too, so "/a" becomes
  // "%2Fa".
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Room for "%", two hex digits and the closing NUL.
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return out;
}

TEST(AssetScope, CanonicalPathsStrictlyBelowAScopeFolder) {
  test::TempDir root;
  const auto home = root.path() / "home", data = root.path() / "data" / "org.vardik.vardik",
             resource = root.path() / "bin", outside = root.path() / "outside";
  for (const auto& folder : {home / "pictures", data, resource, outside}) std::filesystem::create_directories(folder);
  for (const auto& file : {home / "pictures" / "a.png", data / "d.png", resource / "r.png", outside / "o.png"}) {
    test::write_file(file, "png");
  }
  // The two links point in opposite directions, so the place of a link and the place of its target
  // call for different answers.
  std::filesystem::create_symlink(outside / "o.png", home / "escape.png");
  std::filesystem::create_symlink(home / "pictures" / "a.png", outside / "inward.png");
  const ScopeFolders folders{home, data, resource};

  const struct {
    std::string encoded;
    bool served;
  } cases[] = {
      {encode((home / "pictures" / "a.png").string()), true},
      {encode((data / "d.png").string()), true},
      {encode((resource / "r.png").string()), true},
      {encode((outside / "inward.png").string()), true},  // the link resolves inside the home
      {encode((outside / "o.png").string()), false},
      {encode((home / "escape.png").string()), false},  // a link out of the home
      {encode((home / "pictures" / ".." / ".." / "outside" / "o.png").string()), false},
      {encode(home.string()), false},  // the folder itself is not below itself
      {encode((home / "missing.png").string()), false},
      {"pictures%2Fa.png", false},  // relative
      {encode((home / "pictures" / "a.png").string()) + "%00.jpg", false},
      {encode((home / "pictures").string()) + "%2", false},  // a broken escape
      {encode("/etc/passwd"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_asset_path(c.encoded, folders).has_value(), c.served) << c.encoded;
  }
  // The unencoded form of the same path works too: only "%" sequences are decoded.
  EXPECT_TRUE(resolve_asset_path((home / "pictures" / "a.png").string(), folders));
  // The path does not exist either, so the exact text shows that the NUL byte is what gets
  // reported.
  EXPECT_EQ(resolve_asset_path("%2Fx%00", folders).error(), "Asset path holds a NUL byte");
}

TEST(AssetScope, FoldersOfThisProcess) {
  test::TempDir root;
  test::ScopedEnv home("HOME", root.path().c_str());
  // With no XDG_DATA_HOME value, the data folder is expected below HOME, in .local/share.
  test::ScopedEnv data("XDG_DATA_HOME", nullptr);
  const ScopeFolders folders = current_scope_folders("org.vardik.vardik");
  EXPECT_EQ(folders.home, root.path());
  EXPECT_EQ(folders.app_data, root.path() / ".local" / "share" / "org.vardik.vardik");
  EXPECT_TRUE(folders.resource.is_absolute());
  EXPECT_EQ(asset_scope_patterns(), (std::vector<std::string>{"$HOME/**", "$APPDATA/**", "$RESOURCE/**"}));
}

}  // namespace
}  // namespace vardik_lib::manifest
