/*
 * Pins down the values and rules of the manifest code: version parsing, the application context,
 * and the capability table that decides which commands a window may call. The context test feeds a
 * version text through the same rules the parser test checks, so a malformed version surfaces
 * there as an error text. The capability tests start from the resolved table and query it by
 * extension, command, window and page context, then by address. Tables and sizes are compared
 * exactly, so a deliberate change to them has to be made here too.
 */
#include <gtest/gtest.h>

#include "lib/manifest/app_context.h"
#include "lib/manifest/capability.h"
#include "lib/manifest/semver.h"

namespace vardik_lib::manifest {
namespace {

TEST(SemVer, ParsesAndRefuses) {
  const auto v = parse_semver("1.20.3-rc.1+build.5");
  ASSERT_TRUE(v);
  EXPECT_EQ(std::tie(v->major, v->minor, v->patch), std::make_tuple(1u, 20u, 3u));
  EXPECT_EQ(v->pre_release, "rc.1");
  EXPECT_EQ(v->build, "build.5");
  // Each text breaks one rule: a missing or extra number, a leading zero, an empty identifier, a
  // stray prefix, a non-ASCII letter. The last has a twenty-digit major number, above the largest
  // 64-bit value, and must be refused rather than wrapped.
  for (const char* bad : {"", "0.1", "0.1.0.0", "01.1.0", "0.1.x", "0.1.0-", "0.1.0-01", "0.1.0-a..b", "0.1.0+",
                          "v0.1.0", " 0.1.0", "0.1.0-é", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semver(bad)) << bad;
  }
  // A lone zero is a valid numeric identifier, unlike the 01 refused above, and a hyphen may stand
  // inside an identifier.
  EXPECT_TRUE(parse_semver("0.1.0-0.a-b"));
  EXPECT_TRUE(parse_semver("0.1.0+001"));  // build identifiers may have leading zeros
}

TEST(AppContext, FixedAtBuildTime) {
  const auto context = make_app_context(kVersionText, {});
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->package.product_name, "Vardik");
  EXPECT_EQ(context->package.name, "vardik");
  EXPECT_EQ(context->package.version.minor, 1u);
  EXPECT_EQ(context->package.identifier, "org.vardik.vardik");
  const WindowDefinition& w = context->window;
  EXPECT_EQ(std::make_tuple(w.label, w.title, w.width, w.height, w.min_width, w.min_height, w.decorations),
            std::make_tuple(std::string("main"), std::string("Vardik"), 1200, 800, 900, 600, false));
  EXPECT_EQ(std::make_tuple(w.background.red, w.background.green, w.background.blue, w.background.alpha),
            std::make_tuple(248, 251, 250, 255));
  EXPECT_EQ(context->extension_settings.dump(), R"({"shell":{"open":true}})");
  EXPECT_EQ(context->content_policy.size(), 9u);

  const IconPixels& icon = context->default_icon;
  // 16 by 16 pixels at four bytes each: 16 * 16 * 4 = 1024.
  EXPECT_EQ(icon.size(), 1024u);
  // The numbers are pixel indexes, row * 16 + column, and + 3 picks the alpha byte. The lower left
  // corner is pixel 240, so its alpha is byte 963. Corners must not be fully opaque, while the
  // middle pixel, 136, must be.
  for (int corner : {0, 15, 15 * 16, 255}) EXPECT_LT(icon[corner * 4 + 3], 255) << corner;
  EXPECT_EQ(icon[(8 * 16 + 8) * 4 + 3], 255);

  const auto broken = make_app_context("0.1", {});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "invalid semantic version \"0.1\"");
}

TEST(Capability, ResolvedTables) {
  const Capability c = resolved_capability();
  // A grant added to or dropped from the table shows up here even if no case below names it.
  EXPECT_EQ(c.allowed.size(), 110u);
  EXPECT_TRUE(c.denied.empty());
  EXPECT_TRUE(c.command_scopes.empty());
  ASSERT_EQ(c.extension_scopes.size(), 2u);
  EXPECT_EQ(c.extension_scopes[0].allow.size(), 14u);
}

TEST(Capability, AllowCheck) {
  // Not const, because a denial is added at the end of the test.
  Capability c = resolved_capability();
  const struct {
    const char* extension;
    const char* command;
    const char* window;
    PageContext context;
    bool allowed;
  } cases[] = {
      {"dialog", "open", "main", PageContext::Local, true},
      {"dialog", "save", "main", PageContext::Local, true},
      {"window", "toggle_maximize", "main", PageContext::Local, true},
      {"opener", "open_url", "main", PageContext::Local, true},
      {"dialog", "open", "other", PageContext::Local, false},
      {"dialog", "open", "main", PageContext::Remote, false},
      {"window", "close", "main", PageContext::Local, false},
      {"window", "start_dragging", "main", PageContext::Local, false},
      {"shell", "execute", "main", PageContext::Local, false},
      {"Dialog", "open", "main", PageContext::Local, false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(check_extension_command(c, k.extension, k.command, k.window, k.context).has_value(), k.allowed)
        << k.extension << "|" << k.command << " on " << k.window;
  }
  EXPECT_EQ(check_extension_command(c, "window", "close", "main", PageContext::Local).error(),
            "Command window|close is not allowed for window main");
  // The first case showed this command allowed for the same window and page, so the refusal proves
  // that a denial outranks a grant.
  c.denied.push_back({"dialog", "open", {Grant{{"*"}, "local"}}});
  EXPECT_FALSE(check_extension_command(c, "dialog", "open", "main", PageContext::Local));
}

TEST(Capability, OpenerScopeAndGlob) {
  const Capability c = resolved_capability();
  // Some literals are split before "file" because a hex escape takes in every hex digit after it,
  // and f is one. The multi-byte cases are UTF-8 for U+0085, U+00A0, U+2028 and U+3000. An
  // accented letter and percent-encoded white space stay allowed.
  const std::pair<const char*, bool> urls[] = {
      {"https://example.com/a", true}, {"http://x", true}, {"mailto:a@b.c", true}, {"tel:+123", true},
      {"file:///etc/passwd", false},   {"javascript:alert(1)", false}, {"HTTPS://x", false}, {"", false},
      // A control character or white space anywhere refuses the whole address, whatever follows it.
      {"http://x/\nfile:///etc/passwd", false}, {"http://x/\rfile:///etc/passwd", false},
      {"https://x/a b", false}, {"https://x/\ta", false}, {"https://x/\x7f", false}, {"https://x/\x01", false},
      {"https://x/\xC2\x85" "file:///etc/passwd", false}, {"https://x/\xC2\xA0", false},
      {"https://x/\xE2\x80\xA8" "file:///etc/passwd", false}, {"https://x/\xE3\x80\x80", false},
      {"https://x/caf\xC3\xA9?q=%20%0A", true},
  };
  for (const auto& [url, allowed] : urls) EXPECT_EQ(url_in_opener_scope(c, url), allowed) << url;
  EXPECT_TRUE(glob_match("a*b*c", "aXXbYYc"));
  // The pattern has to cover the whole text, so a missing final c refuses it, as does the extra 2
  // below.
  EXPECT_FALSE(glob_match("a*b*c", "aXXbYY"));
  EXPECT_TRUE(glob_match("*", ""));
  EXPECT_FALSE(glob_match("main", "main2"));
}

}  // namespace
}  // namespace vardik_lib::manifest
