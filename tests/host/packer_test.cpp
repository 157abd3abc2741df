/*
 * Checks that a folder of built page files is packed into Brotli-compressed entries keyed by URL
 * path, with a list of hashes for its scripts. The tests write a small folder to a temporary
 * directory, pack it, then compare keys, decompressed bytes and hashes with values worked out
 * here. A folder with nothing to pack must still succeed, giving one substitute page and no script
 * hashes.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "lib/manifest/page_packer.h"
#include "lib/manifest/page_request.h"
#include "support/temp_dir.h"

namespace vardik_lib::manifest {
namespace {

// Computed apart from the packer: OpenSSL's one-shot digest and its own Base64.
std::string independent_hash(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  // A 32-byte digest becomes 44 Base64 characters plus the closing NUL that EVP_EncodeBlock
  // writes, so 45 of the 64 bytes are used and the text can be read as a C string.
  unsigned char text[64] = {};
  EVP_EncodeBlock(text, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(text)) + "'";
}

TEST(PagePacker, KeysCompressionAndScriptHashes) {
  test::TempDir dist;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"index.html", "<!doctype html><title>Vardik</title>"},
      {"assets/index-B.js", "console.log('main');"},
      {"assets/Editor-x.js", "export const editor = 1;"},
      {"assets/backup-y.js", "export const backup = 2;"},
      {"assets/style.css", "body{}"},
      {"page-icon.svg", "<svg/>"},
  };
  for (const auto& [name, bytes] : files) {
    std::filesystem::create_directories((dist.path() / name).parent_path());
    test::write_file(dist.path() / name, bytes);
  }
  auto page = pack_page_folder(dist.path());
  ASSERT_TRUE(page) << page.error();
  EXPECT_FALSE(page->fallback);
  std::vector<std::string> keys;
  // Keys come out in plain byte order, where capital E sorts before lower-case b. The script
  // hashes below follow a different order, so the two lists must not be matched by index.
  for (const PackedFile& f : page->files) keys.push_back(f.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"/assets/Editor-x.js", "/assets/backup-y.js", "/assets/index-B.js",
                                            "/assets/style.css", "/index.html", "/page-icon.svg"}));
  for (const PackedFile& f : page->files) {
    const auto original = std::find_if(files.begin(), files.end(), [&](const auto& e) { return "/" + e.first == f.key; });
    EXPECT_EQ(decompress_brotli(f.compressed).value_or("?"), original->second) << f.key;
  }
  // By file name with case ignored: backup, Editor, index.
  EXPECT_EQ(page->script_hashes,
            (std::vector<std::string>{independent_hash(files[3].second), independent_hash(files[2].second),
                                      independent_hash(files[1].second)}));

  test::write_file(dist.path() / "assets/index-B.js", "console.log('main!');");
  const auto changed = pack_page_folder(dist.path());
  // index sorts last of the three scripts, so its hash sits at position 2.
  EXPECT_EQ(changed->script_hashes[2], independent_hash("console.log('main!');"));
  EXPECT_NE(changed->script_hashes[2], page->script_hashes[2]);
}

TEST(PagePacker, MissingOrEmptyOutputPacksTheStandInPage) {
  test::TempDir dist;
  // The temporary directory exists but holds no files, so the loop covers both a missing folder
  // and an empty one.
  for (const auto& folder : {dist.path() / "absent", dist.path()}) {
    auto page = pack_page_folder(folder);
    ASSERT_TRUE(page) << page.error();
    EXPECT_TRUE(page->fallback);
    ASSERT_EQ(page->files.size(), 1u);
    EXPECT_EQ(page->files[0].key, "/index.html");
    EXPECT_NE(decompress_brotli(page->files[0].compressed)->find("built without its page"), std::string::npos);
    EXPECT_TRUE(page->script_hashes.empty());
  }
}

}  // namespace
}  // namespace vardik_lib::manifest
