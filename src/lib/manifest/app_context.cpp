/*
 * Builds the fixed description of the program from a version text and the embedded page, and draws
 * the 16 by 16 default icon pixel by pixel. The version is parsed before anything else, so a bad
 * text yields only the error. The window keeps the defaults of its struct.
 */
#include "lib/manifest/app_context.h"

#include <cmath>

#include "lib/manifest/asset_scope.h"

namespace vardik_lib::manifest {
namespace {

// There is no bounds check: x and y must lie in 0..15. Rows are stored one after another, so pixel
// (10, 3) starts at byte (3 * 16 + 10) * 4 = 232.
void put(IconPixels& icon, int x, int y, Rgba c) {
  const size_t at = (static_cast<size_t>(y) * kIconSize + x) * 4;
  icon[at] = c.red;
  icon[at + 1] = c.green;
  icon[at + 2] = c.blue;
  icon[at + 3] = c.alpha;
}

}  // namespace

IconPixels default_window_icon() {
  constexpr Rgba navy{0x1c, 0x25, 0x41, 0xff};
  constexpr Rgba lavender{0xb9, 0xa8, 0xf0, 0xff};
  constexpr Rgba grey{0x9a, 0xa3, 0xb5, 0xff};
  IconPixels icon{};
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) put(icon, x, y, navy);
  }
  // Rounded corners: the corner pixel faint, its two neighbours half covered.
  for (auto [cx, cy, dx, dy] : {std::array{0, 0, 1, 1}, {15, 0, -1, 1}, {0, 15, 1, -1}, {15, 15, -1, -1}}) {
    // Pixels are overwritten, not blended, so the corners must come after the navy fill. For
    // corner (15, 0) the two neighbours are (14, 0) and (15, 1).
    put(icon, cx, cy, {navy.red, navy.green, navy.blue, 0x30});
    put(icon, cx + dx, cy, {navy.red, navy.green, navy.blue, 0xb0});
    put(icon, cx, cy + dy, {navy.red, navy.green, navy.blue, 0xb0});
  }
  for (int y = 3; y <= 12; ++y) {  // the upright bar on the right half
    put(icon, 10, y, lavender);
    put(icon, 11, y, lavender);
  }
  for (int x = 4; x <= 7; ++x) put(icon, x, 8, grey);  // the mark to its left: a prompt line
  put(icon, 4, 6, grey);
  put(icon, 5, 7, grey);
  return icon;
}

Result<AppContext> make_app_context(std::string_view version_text, const EmbeddedAssets& assets) {
  auto version = parse_semver(version_text);
  if (!version) return fail(version.error());
  AppContext context;
  context.package = PackageInfo{"Vardik",
                                "vardik",
                                std::move(*version),
                                std::string(version_text),
                                std::string(kApplicationId),
                                "Local-first Markdown notes for command snippets"};
  context.content_policy = base_content_policy();
  context.asset_scope = asset_scope_patterns();
  context.extension_settings = nlohmann::json{{"shell", {{"open", true}}}};
  // This copies spans, not bytes, so the embedded data must outlive the context.
  context.assets = assets;
  context.default_icon = default_window_icon();
  context.capability = resolved_capability();
  return context;
}

}  // namespace vardik_lib::manifest
