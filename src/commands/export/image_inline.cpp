/*
 * Replaces the sources of local images in HTML with base64 data URLs, so that the page can be
 * shown without the files. One pass over the matches reads the files through local_image and
 * collects the rebuilt tag beginnings; a second pass puts them into a copy of the text.
 */
#include "commands/export/image_inline.h"

#include <utility>
#include <vector>

#include "commands/export/image_source.h"
#include "lib/base64.h"
#include "lib/regex.h"

namespace vardik_lib::commands::export_ {
namespace {

bool ends_or_has_query(std::string_view src, std::string_view extension, bool query_allowed) {
  if (src.ends_with(extension)) return true;
  return query_allowed && src.find(std::string(extension) + "?") != std::string_view::npos;
}

// Judges by the name in the source, not by the bytes. For an asset URL an extension followed by a
// question mark counts too, so one ending in "a.gif?v=2" gives image/gif.
std::string_view media_type(std::string_view src, bool asset_url) {
  const auto is = [&](std::string_view extension) { return ends_or_has_query(src, extension, asset_url); };
  if (is(".png")) return "image/png";
  if (is(".jpg") || is(".jpeg")) return "image/jpeg";
  if (is(".gif")) return "image/gif";
  if (is(".webp")) return "image/webp";
  return "image/png";
}

// The file's bytes, or nothing when the source is not a local image that may be read.
std::optional<std::string> local_image(std::string_view src, std::string_view workspace) {
  std::filesystem::path path;
  if (is_asset_url(src)) {
    const std::string decoded = asset_url_path(src);
    // An asset URL has to carry an absolute path. A NUL byte is refused because system calls would
    // end the path there.
    if (!decoded.starts_with("/") || decoded.find('\0') != std::string::npos) return std::nullopt;
    path = decoded;
  } else {
    path = workspace_image_path(src, workspace);
  }
  auto file = contain_in_workspace(path, workspace);
  if (!file) return std::nullopt;
  auto bytes = read_contained(*file);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

Result<std::string> process_images_in_html(std::string_view html, std::string_view workspace) {
  // The first group is greedy, so when several src=" stand in one tag, as with data-src before
  // src, the last one is taken.
  auto pattern = Regex::compile("<img([^>]*)src=\"([^\"]+)\"");
  if (!pattern) return fail(pattern.error());
  auto matches = pattern->find_all(html);
  if (!matches) return fail(matches.error());

  std::vector<std::pair<std::string_view, std::string>> replacements;
  for (const RegexMatch& match : *matches) {
    const std::string_view src = match.group(2);
    const bool asset_url = is_asset_url(src);
    if (src.starts_with("data:")) continue;
    if (!asset_url && (src.starts_with("http://") || src.starts_with("https://"))) continue;
    auto bytes = local_image(src, workspace);
    if (!bytes) continue;
    std::string rebuilt = "<img";
    // Attributes before src are carried over here; those after it lie outside the match and stay
    // in place.
    rebuilt.append(match.group(1));
    rebuilt.append("src=\"data:");
    rebuilt.append(media_type(src, asset_url));
    rebuilt.append(";base64,");
    rebuilt.append(base64::encode(*bytes));
    rebuilt.append("\"");
    replacements.emplace_back(match.text(), std::move(rebuilt));
  }

  // Each pair replaces the first occurrence of its text in the copy as earlier pairs left it.
  std::string out(html);
  // Two identical tags give two equal pairs: the first pair changes the first tag, so the second
  // search finds the other one.
  for (const auto& [matched, rebuilt] : replacements) {
    const size_t at = out.find(matched);
    if (at == std::string::npos) continue;
    out.replace(at, matched.size(), rebuilt);
  }
  return out;
}

}  // namespace vardik_lib::commands::export_
