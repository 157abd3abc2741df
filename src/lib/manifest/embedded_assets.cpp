/*
 * Finds an embedded file by binary search, which relies on the table's byte order, and returns a
 * pointer into that table or null.
 */
#include "lib/manifest/embedded_assets.h"

#include <algorithm>

namespace vardik_lib::manifest {

const EmbeddedFile* find_embedded_file(const EmbeddedAssets& assets, std::string_view key) {
  const auto it = std::lower_bound(assets.files.begin(), assets.files.end(), key,
                                   [](const EmbeddedFile& file, std::string_view k) { return file.key < k; });
  return (it != assets.files.end() && it->key == key) ? &*it : nullptr;
}

}  // namespace vardik_lib::manifest
