#pragma once
// Whole-file replacement for user data (notes, settings, locked notes): write a sibling
// temporary file, fsync it, put it in place of the target in one step, keep the target's
// mode. A failure leaves the old file as it was and answers the system's error text. Every
// step works in the folder opened at the start, whatever its path leads to meanwhile.
#include <filesystem>
#include <functional>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib {

// Sees where a write will land (the opened folder's real path and the entry's name) before
// anything is written there; a failure is answered and nothing is written.
using WritePlaceCheck = std::function<Status(const std::filesystem::path& destination)>;

Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                         const WritePlaceCheck& check = {});
// The same, but only where nothing is at `target` when the file goes into place: answers false,
// and writes nothing, where an entry is there (one another program made meanwhile included).
Result<bool> create_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                                const WritePlaceCheck& check = {});

// Whether the bytes a file held are the ones its writer expected.
using HeldTextCheck = std::function<Result<bool>(std::string_view held)>;
// The same, but only over a file whose bytes pass `expected`: the new file is swapped in
// first and what came out is checked then, so that no write another program makes until
// that moment is replaced. Where it fails (or no regular file is there), the swap is undone
// and false answered: the file is as the other program left it.
Result<bool> replace_file_if(const std::filesystem::path& target, std::string_view bytes, const HeldTextCheck& expected,
                             const WritePlaceCheck& check = {});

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
  // Runs once replace_file_if has swapped its file in, before it checks what came out.
  std::function<void()> after_swap = {};
  // As on a file system that cannot swap two names in one step.
  bool no_exchange = false;
};
void set_write_faults(const WriteFaults& faults);
void clear_write_faults();

}  // namespace vardik_lib
