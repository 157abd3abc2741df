// Mutated archives restored over a small workspace. Whatever the bytes, the restore answers,
// writes nothing outside the workspace (its temporary copy included) and leaves no staging
// folder behind, also once the workspace is opened again.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/backup/restore_backup.h"
#include "lib/backup/staged_restore.h"

namespace fs = std::filesystem;

namespace {

struct Root {
  fs::path root, ws, tmp, archive, sentinel;
  Root() {
    char pattern[] = "/tmp/vardik-fuzz-restore-XXXXXX";
    root = ::mkdtemp(pattern);
    ws = root / "ws";
    tmp = root / "tmp";
    archive = root / "in.zip";
    sentinel = root / "outside";
    fs::create_directories(tmp);
    fs::create_directories(sentinel);
    std::ofstream(sentinel / "keep.md") << "sentinel";
    ::setenv("TMPDIR", tmp.c_str(), 1);  // the restore's temporary copy lands here
  }
  ~Root() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

size_t count_entries(const fs::path& folder) {
  std::error_code ec;
  size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Root at;
  std::error_code ec;
  fs::remove_all(at.ws, ec);
  fs::create_directories(at.ws / "notes", ec);
  std::ofstream(at.ws / "notes" / "a.md") << "old";
  {
    std::ofstream out(at.archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)vardik_lib::backup_commands::restore_backup(at.ws.string(), at.archive.string());
  // Opening the workspace afterwards must not act on anything the archive brought.
  (void)vardik_lib::backup_commands::finish_interrupted_restores(at.ws);

  // Only ws, tmp, in.zip and the sentinel with its one file may exist below the root.
  if (count_entries(at.root) != count_entries(at.ws) + 5) __builtin_trap();
  if (count_entries(at.tmp) != 0) __builtin_trap();
  for (const auto& entry : fs::directory_iterator(at.ws, ec)) {
    if (entry.path().filename().string().starts_with(".vardik-restore-")) __builtin_trap();
  }
  return 0;
}
