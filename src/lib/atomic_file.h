#pragma once
// Whole-file replacement for user data (notes, settings, locked notes): write a sibling
// temporary file, fsync it, rename it over the target, keep the target's mode. A failure
// leaves the old file as it was and answers the system's error text.
#include <filesystem>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib {

Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// Test seam: makes the n-th (1-based) write, fsync or rename from now on fail with
// the given errno. 0 turns a step's fault off. Not thread-safe; tests only.
struct WriteFaults {
  int fail_write_at = 0;
  int fail_fsync_at = 0;
  int fail_rename_at = 0;
  int error = 5;  // EIO
};
void set_write_faults(const WriteFaults& faults);
void clear_write_faults();

}  // namespace vardik_lib
