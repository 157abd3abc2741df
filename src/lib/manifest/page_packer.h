#pragma once
// Build-time packing of the page's output folder into the embedded store: each file
// Brotli-compressed at the highest quality under "/" + its path, keys in byte order, and
// the CSP hash of every script.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/result.h"

namespace vardik_lib::manifest {

struct PackedFile {
  std::string key;
  std::vector<uint8_t> compressed;
};

struct PackedPage {
  std::vector<PackedFile> files;           // sorted by key
  std::vector<std::string> script_hashes;  // "'sha256-<base64>'", by file name with case ignored
  bool fallback = false;                   // the folder had no index.html
};

// "'sha256-" + Base64(SHA-256(bytes)) + "'".
std::string script_hash_source(std::string_view bytes);

std::vector<uint8_t> brotli_compress_best(std::string_view bytes);

// A missing or empty folder (no index.html) packs a small built-in page instead, so that
// the program still starts and says that its page was not built.
Result<PackedPage> pack_page_folder(const std::filesystem::path& folder);

// C++ source defining vardik_lib::manifest::embedded_page().
std::string generated_page_source(const PackedPage& page);

}  // namespace vardik_lib::manifest
