#pragma once
// The page's files compiled into the executable: each Brotli-compressed under "/" + its
// path, with the CSP hashes of its scripts. The build's packer generates the table.
#include <cstdint>
#include <span>
#include <string_view>

namespace vardik_lib::manifest {

struct EmbeddedFile {
  std::string_view key;                  // "/index.html", "/assets/index-abc.js"
  std::span<const uint8_t> compressed;   // one Brotli stream
};

struct EmbeddedAssets {
  std::span<const EmbeddedFile> files;          // sorted by key (byte order)
  std::span<const std::string_view> script_hashes;  // "'sha256-...'", by file name with case ignored
};

// Exact, case-sensitive key lookup.
const EmbeddedFile* find_embedded_file(const EmbeddedAssets& assets, std::string_view key);

}  // namespace vardik_lib::manifest
