/*
 * Resolves the kernel's link on each call, using the error_code overload so that a failed read
 * does not throw.
 */
#include "lib/executable_folder.h"

namespace vardik_lib {

std::filesystem::path executable_folder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace vardik_lib
