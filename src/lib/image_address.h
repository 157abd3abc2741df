#pragma once
// How notes and the page write the address of a workspace image: as a reference relative to
// the workspace folder ("images/" + name) or as one of the page's asset URLs of the file's
// absolute path. The export resolves these addresses to files; the clean-up's scan reads
// them as references.
#include <array>
#include <optional>
#include <string_view>

namespace vardik_lib::image_address {

inline constexpr std::string_view kReferencePrefix = "images/";

// The page's asset URL of a local file, in its two web forms and its custom-scheme form.
inline constexpr std::array<std::string_view, 3> kAssetUrlPrefixes = {"http://asset.localhost/",
                                                                      "https://asset.localhost/", "asset://localhost/"};

// "images/..." exactly, lower case.
bool is_image_reference(std::string_view text);

enum class PrefixMatch {
  // Each form in the order above, all its leading repetitions taken off; exact letter case.
  InTurn,
  // Any form in any order and letter case, until none is left at the front.
  Any,
};

// What follows the leading asset-URL prefixes; nothing when `src` begins with none.
std::optional<std::string_view> after_asset_prefixes(std::string_view src, PrefixMatch match);

}  // namespace vardik_lib::image_address
