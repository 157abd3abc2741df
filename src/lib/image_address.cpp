/*
 * Recognises the address forms of workspace images and strips asset-URL prefixes, without decoding
 * or checking what is left.
 */
#include "lib/image_address.h"

#include "lib/ascii_text.h"

namespace vardik_lib::image_address {
bool is_image_reference(std::string_view text) { return text.starts_with(kReferencePrefix); }

std::optional<std::string_view> after_asset_prefixes(std::string_view src, PrefixMatch match) {
  bool found = false;
  if (match == PrefixMatch::InTurn) {
    for (const std::string_view prefix : kAssetUrlPrefixes) {
      while (src.starts_with(prefix)) {
        src.remove_prefix(prefix.size());
        found = true;
      }
    }
  } else {
    // Starts over after each hit, so the same input comes down to "x".
    for (bool again = true; again;) {
      again = false;
      for (const std::string_view prefix : kAssetUrlPrefixes) {
        if (starts_with_caseless(src, prefix)) {
          src.remove_prefix(prefix.size());
          found = again = true;
        }
      }
    }
  }
  if (!found) return std::nullopt;
  return src;
}

}  // namespace vardik_lib::image_address
