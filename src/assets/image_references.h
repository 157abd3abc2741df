#pragma once
// The scan of note files for the images they refer to. The clean-up deletes what no
// note refers to, so a source that might name a workspace image counts as a reference
// in every reading of it: as written, without a Markdown title, without a query or
// fragment, percent-decoded, without a leading "./", through an asset URL or as an
// absolute path into the images folder. A spare entry only keeps a file; a missed one
// loses it.
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

#include "lib/regex.h"
#include "lib/result.h"

namespace vardik_lib {

// Entries are "images/" + the rest of the path, compared as exact text.
using ImageReferenceSet = std::unordered_set<std::string>;

// The patterns the clean-up hands to the scan.
inline constexpr std::string_view kMarkdownImagePattern = R"re(!\[([^\]]*)\]\(([^)]+)\))re";
inline constexpr std::string_view kHtmlImagePattern = R"re(<img[^>]+src="([^"]+)")re";

// Turns image sources into references to the workspace's images folder.
class ImageSourceReader {
 public:
  explicit ImageSourceReader(const std::filesystem::path& workspace);

  // The address of a Markdown image: "<...>", a title after whitespace.
  void add_markdown_source(std::string_view source, ImageReferenceSet& references) const;
  // An HTML attribute value: entities decoded as well.
  void add_html_source(std::string_view source, ImageReferenceSet& references) const;

 private:
  void add_readings(std::string_view source, ImageReferenceSet& references) const;
  void add_form(std::string form, ImageReferenceSet& references) const;
  void add_absolute(std::string_view path, ImageReferenceSet& references) const;

  std::filesystem::path images_;            // lexically normal
  std::filesystem::path images_canonical_;  // empty when it cannot be resolved
};

// Every note (a file named *.md) below `folder`, a workspace's notes folder, at any depth,
// links followed without cycles where they stay in the workspace (or the notes folder, which
// may lie elsewhere); FIFOs, devices and sockets are never opened. Markdown sources are group 2 of `markdown`, HTML sources group 1 of `html`
// and every other src value of the same tag. A note that is not UTF-8 is read lossily.
// A folder or note that cannot be read fails the scan, naming it: a partial set would
// offer images in use for deletion.
Status collect_referenced_images(const std::filesystem::path& folder, const Regex& markdown, const Regex& html,
                                 const ImageSourceReader& reader, ImageReferenceSet& references);

}  // namespace vardik_lib
