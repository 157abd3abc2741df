#pragma once
// Whole-file replacement for user data (notes, settings, locked notes): write a sibling
// temporary file, fsync it, rename it over the target, keep the target's mode. A failure
// leaves the old file as it was and answers the system's error text.
#include <filesystem>
#include <functional>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib {

Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes);
// The same, but only where nothing is at `target` when the file goes into place: answers false,
// and writes nothing, where an entry is there (one another program made meanwhile included).
Result<bool> create_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// Test seam: makes the n-th (1-based) write, fsync or rename from now on fail with
// the given errno. 0 turns a step's fault off. Not thread-safe; tests only.
struct WriteFaults {
  int fail_write_at = 0;
  int fail_fsync_at = 0;
  int fail_rename_at = 0;
  int error = 5;  // EIO
  // Runs once the temporary file is complete, just before it goes into place: what another
  // program does at that moment.
  std::function<void()> before_rename = {};
};
void set_write_faults(const WriteFaults& faults);
void clear_write_faults();

}  // namespace vardik_lib
