#pragma once
// Image sources of the editor HTML mapped to files, only ever inside the workspace folder.
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::commands::export_ {

// True for the page's asset URL forms: asset://localhost/, http://asset.localhost/ and
// https://asset.localhost/.
bool is_asset_url(std::string_view src);
// The absolute path an asset URL carries: prefixes removed, percent-decoded, lossy UTF-8.
std::string asset_url_path(std::string_view src);

// A source that is not an asset URL: "/..." and "images/..." against the workspace folder
// (leading slashes dropped), anything else against its images folder.
std::filesystem::path workspace_image_path(std::string_view src, std::string_view workspace);

// A file that passed the workspace test, with the name it was asked for under.
struct ContainedFile {
  std::string shown;                    // the path as built from the source
  std::filesystem::path canonical;      // what is actually opened
  std::filesystem::path workspace;      // the workspace folder, canonical
};

// Both paths brought to canonical form and compared component by component.
Result<ContainedFile> contain_in_workspace(const std::filesystem::path& path, std::string_view workspace);

// Reads the checked file when it is a regular file holding a picture (a known image
// signature or an SVG document) of at most kMaxImageFileBytes. The open descriptor is
// checked again, so a link swapped in after the test cannot make it read a file elsewhere.
// Errors: "<os error> (<path>)", "Not a regular file (<path>)", "Not an image (<path>)".
Result<std::string> read_contained(const ContainedFile& file);

// The PDF export's two entry points: the path text of a local image, and its bytes (data
// URLs decoded, other sources read through resolve_image_path).
Result<std::string> resolve_image_path(std::string_view src, std::string_view workspace);
Result<std::string> load_image_bytes(std::string_view src, std::string_view workspace);

// The checked file of a non-data source, for callers that read it themselves.
Result<ContainedFile> resolve_image_file(std::string_view src, std::string_view workspace);

}  // namespace vardik_lib::commands::export_
