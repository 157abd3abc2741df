// Packs the page's build output into the C++ source of the embedded store.
// Usage: vardik-asset-packer <page output folder> <generated .cpp>
#include <cstdio>
#include <string>

#include "lib/atomic_file.h"
#include "lib/manifest/page_packer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <page output folder> <generated .cpp>\n", argv[0]);
    return 2;
  }
  auto page = vardik_lib::manifest::pack_page_folder(argv[1]);
  if (!page) {
    std::fprintf(stderr, "asset packer: %s\n", page.error().c_str());
    return 1;
  }
  if (page->fallback) {
    std::fprintf(stderr, "asset packer: %s has no index.html; embedding the built-in stand-in page\n", argv[1]);
  }
  const std::string source = vardik_lib::manifest::generated_page_source(*page);
  const auto written = vardik_lib::write_file_atomic(argv[2], source);
  if (!written) {
    std::fprintf(stderr, "asset packer: %s: %s\n", argv[2], written.error().c_str());
    return 1;
  }
  return 0;
}
