/*
 * Checks how an embedded page is served: which stored file answers a request, what type it gets,
 * and which content security policy goes with it. The policy tests compare whole policy texts, so
 * directive order and source order both count. The request tests compress files with the packer's
 * own function, expose them through Store, and read back the key, body, type and policy of the
 * response. HTML responses carry nonces and script hashes in their policy, while the script
 * response checked here has an empty one.
 */
#include <gtest/gtest.h>

#include <set>

#include "lib/manifest/content_policy.h"
#include "lib/manifest/page_packer.h"
#include "lib/manifest/page_request.h"

namespace vardik_lib::manifest {
namespace {

constexpr const char* kBasePolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: asset: asset://localhost; font-src 'self' data:; "
    "connect-src 'self' ipc: http://127.0.0.1:* ws://127.0.0.1:*; object-src 'none'; base-uri 'none'; "
    "frame-ancestors 'none'";

TEST(ContentPolicy, NineDirectivesInOrder) {
  EXPECT_EQ(policy_text(base_content_policy()), kBasePolicy);
}

TEST(ContentPolicy, Completion) {
  // script-src has no 'self' here, which shows when completion puts it in. With one nonce to add,
  // 'self' goes first, the existing source stays in the middle and the nonce comes last. With
  // nothing to add, the directive keeps its single source and gains no 'self'. style-src stays the
  // same in both cases.
  ContentPolicy without_self = {{"script-src", {"https://x"}}, {"style-src", {"'unsafe-inline'"}}};
  struct Case {
    ContentPolicy policy;
    std::vector<std::string> added;
    std::string expected;
  } cases[] = {
      {base_content_policy(), {}, kBasePolicy},
      {without_self, {"'nonce-7'"}, "script-src 'self' https://x 'nonce-7'; style-src 'unsafe-inline'"},
      {without_self, {}, "script-src https://x; style-src 'unsafe-inline'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(policy_text(complete_policy(c.policy, PolicyAdditions{c.added})), c.expected);
  }
}

// A store of two files built by the real packer code.
struct Store {
  // Owns the compressed bytes and hash texts behind the assets it hands out. The string_views in
  // hashes point into hash_texts, so that vector must stay unchanged while they are in use.
  std::vector<PackedFile> packed;
  std::vector<EmbeddedFile> files;
  std::vector<std::string> hash_texts{"'sha256-AAAA'", "'sha256-BBBB'"};
  std::vector<std::string_view> hashes;
  EmbeddedAssets assets() {
    // Emptied first so that a second call, made after packed was edited, rebuilds the list instead
    // of appending to it.
    files.clear();
    for (const PackedFile& f : packed) files.push_back({f.key, f.compressed});
    hashes.assign(hash_texts.begin(), hash_texts.end());
    return {files, hashes};
  }
};

TEST(PageRequest, HtmlGetsFreshScriptNoncesAndTheHashes) {
  Store store;
  const std::string shell = std::string("<script nonce=\"") + std::string(kScriptNoncePlaceholder) +
                            "\"></script><script nonce=\"" + std::string(kScriptNoncePlaceholder) + "\"></script>";
  store.packed = {{"/app.js", brotli_compress_best("let x;")}, {"/index.html", brotli_compress_best(shell)}};
  const EmbeddedAssets assets = store.assets();
  // The counter is raised before it is returned, so the two placeholders become 42 and 43 in page
  // order. The policy must then name those same two nonces, after 'self' and before the stored
  // hashes; style-src gets neither.
  uint64_t next = 41;
  const auto first = serve_page_request(assets, base_content_policy(), "/", [&] { return ++next; });
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->body, "<script nonce=\"42\"></script><script nonce=\"43\"></script>");
  EXPECT_NE(first->content_security_policy.find(
                "script-src 'self' 'nonce-42' 'nonce-43' 'sha256-AAAA' 'sha256-BBBB'; style-src 'self' 'unsafe-inline';"),
            std::string::npos)
      << first->content_security_policy;

  // The real random source: two responses, two different nonces.
  std::set<std::string> bodies;
  for (int i = 0; i < 2; ++i) bodies.insert(serve_page_request(assets, base_content_policy(), "/")->body);
  // The set drops equal strings, so a size of 2 proves that the bodies, and with them the nonces,
  // differ.
  EXPECT_EQ(bodies.size(), 2u);

  const auto script = serve_page_request(assets, base_content_policy(), "/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, "let x;");
  EXPECT_EQ(script->mime_type, "text/javascript");
  EXPECT_EQ(script->content_security_policy, "");
}

TEST(PageRequest, LookupOrderAndFallback) {
  Store store;
  // Each file holds its own key as content, so the body check below proves which file was really
  // served, apart from the key reported.
  for (const char* key : {"/about.html", "/app.js", "/docs/index.html", "/index.html", "/space name.css"}) {
    store.packed.push_back({key, brotli_compress_best(key)});
  }
  const EmbeddedAssets assets = store.assets();
  const struct {
    const char* request;
    const char* served;
    const char* mime;
  } cases[] = {
      {"", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"/app.js", "/app.js", "text/javascript"},
      {"/app.js/", "/app.js", "text/javascript"},
      {"/about", "/about.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/space%20name.css", "/space name.css", "text/css"},
      {"/assets/missing-abc.js", "/index.html", "text/html"},
      {"/APP.JS", "/index.html", "text/html"},  // keys compare exactly
  };
  // A trailing slash is dropped before the lookup, so /docs/ tries /docs, then /docs.html, and is
  // answered by /docs/index.html. A path that matches nothing gets the shell at /index.html, even
  // when it asks for a script.
  for (const auto& c : cases) {
    const auto response = serve_page_request(assets, base_content_policy(), c.request);
    ASSERT_TRUE(response) << c.request;
    EXPECT_EQ(response->key, c.served) << c.request;
    EXPECT_EQ(response->body, c.served) << c.request;
    EXPECT_EQ(response->mime_type, c.mime) << c.request;
  }
  // An escape cut short, such as %2 at the end, stays in the key as written.
  EXPECT_EQ(candidate_keys("/a%2"), (std::vector<std::string>{"/a%2", "/a%2.html", "/a%2/index.html", "/index.html"}));
  EXPECT_EQ(candidate_keys("/%FF")[0], "/\xEF\xBF\xBD");  // invalid UTF-8 is replaced, not refused

  // Index 3 is /index.html, the last candidate for every request.
  store.packed.erase(store.packed.begin() + 3);  // no shell: a miss of all four fails
  EXPECT_FALSE(serve_page_request(store.assets(), base_content_policy(), "/nothing"));
  // The key is found this time, but its bytes are not valid Brotli, so the request must fail
  // rather than return a body.
  const uint8_t garbage[] = {1, 2, 3};
  const EmbeddedFile broken[] = {{"/index.html", garbage}};
  EXPECT_FALSE(serve_page_request({broken, {}}, base_content_policy(), "/"));
}

TEST(PageRequest, MimeTypes) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},   {"/a.js", "text/javascript"}, {"/a.mjs", "text/javascript"},
      {"/a.css", "text/css"},         {"/i.svg", "image/svg+xml"},  {"/i.png", "image/png"},
      {"/f.woff2", "font/woff2"},     {"/m.json", "application/json"}, {"/x.bin", "application/octet-stream"},
      {"/noextension", "application/octet-stream"},
  };
  // An unknown extension and a name with no extension both give the general binary type.
  for (const auto& [key, type] : cases) EXPECT_EQ(mime_type_for(key), type) << key;
}

}  // namespace
}  // namespace vardik_lib::manifest
