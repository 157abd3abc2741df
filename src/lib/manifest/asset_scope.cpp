/*
 * Turns a percent-encoded asset path into a canonical file path, or refuses it. Decoding comes
 * first, then the NUL and absolute-path checks, then link resolution. The scope test runs last, on
 * the resolved path, so it judges the file the links lead to and not the spelling of the request.
 */
#include "lib/manifest/asset_scope.h"

#include <cstdlib>

#include "lib/executable_folder.h"
#include "lib/home_dir.h"
#include "lib/percent_text.h"
#include "lib/real_path.h"

namespace vardik_lib::manifest {
namespace {

// Each '%' needs two hex digits after it: "a%20b" gives "a b", while "a%2" and "%zz" fail. A '+'
// stays a plus.
Result<std::string> percent_decode_strict(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes.push_back(text[i]);
      continue;
    }
    const int high = i + 2 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_digit_value(text[i + 2]) : -1;
    if (high < 0 || low < 0) return fail("Invalid percent-encoding in asset path");
    bytes.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return bytes;
}

}  // namespace

std::vector<std::string> asset_scope_patterns() { return {"$HOME/**", "$APPDATA/**", "$RESOURCE/**"}; }

ScopeFolders current_scope_folders(std::string_view identifier) {
  ScopeFolders folders;
  folders.home = home_dir().value_or(std::filesystem::path());
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // An empty XDG_DATA_HOME counts as unset. With no home folder either, app_data stays empty and
  // resolve_asset_path skips it.
  const std::filesystem::path data_root = (data_home && *data_home) ? std::filesystem::path(data_home)
                                          : folders.home.empty()     ? std::filesystem::path()
                                                                     : folders.home / ".local" / "share";
  if (!data_root.empty()) folders.app_data = data_root / std::string(identifier);
  folders.resource = executable_folder();
  return folders;
}

Result<std::filesystem::path> resolve_asset_path(std::string_view encoded, const ScopeFolders& folders) {
  auto decoded = percent_decode_strict(encoded);
  if (!decoded) return fail(decoded.error());
  // System calls end a path at its first NUL, so a decoded "%00" would make the file reached
  // differ from the path given.
  if (decoded->find('\0') != std::string::npos) return fail("Asset path holds a NUL byte");
  const std::filesystem::path requested(*decoded);
  if (!requested.is_absolute()) return fail("Asset path is not absolute");
  auto resolved = real_path(requested);
  if (!resolved) return fail(resolved.error());
  for (const std::filesystem::path* folder : {&folders.home, &folders.app_data, &folders.resource}) {
    if (folder->empty()) continue;
    // The root is resolved too: a home that is itself a link would otherwise not match the
    // resolved paths of its own files.
    const std::filesystem::path root = real_path_or_empty(*folder);
    if (!root.empty() && strictly_inside(*resolved, root)) return *resolved;
  }
  return fail("Asset path is outside the allowed scope");
}

}  // namespace vardik_lib::manifest
