/*
 * Finds a shared object by trying an ordered list of folders and answers the address of one symbol
 * in it. The list comes from path arithmetic alone, so the disk is first touched when the loop in
 * module_symbol tries to load. An absent file lets the search go on, while a file that fails to
 * load, or lacks the symbol, ends it.
 */
#include "lib/on_demand_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>

#include "lib/executable_folder.h"

namespace vardik_lib {
namespace {

// "/b/lib/" becomes "/b/lib": the empty last name left by a trailing slash would be one more
// element for is_inside to match. "/" stays whole.
std::filesystem::path normal_folder(const std::filesystem::path& folder) {
  std::filesystem::path normal = folder.lexically_normal();
  return normal.has_relative_path() && normal.filename().empty() ? normal.parent_path() : normal;
}

// Compares whole path elements, so "/b/libs" is not inside "/b/lib", but "/b/lib" itself is.
bool is_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const std::filesystem::path inner = path.lexically_normal();
  return std::mismatch(folder.begin(), folder.end(), inner.begin(), inner.end()).first == folder.end();
}

}  // namespace

std::vector<std::filesystem::path> module_folders(const std::filesystem::path& program_folder,
                                                  const std::filesystem::path& installed_relative,
                                                  const std::filesystem::path& build_folder) {
  std::vector<std::filesystem::path> folders;
  if (program_folder.empty()) return folders;
  folders.push_back(program_folder);
  if (!installed_relative.empty()) folders.push_back(normal_folder(program_folder / installed_relative));
  const std::filesystem::path build = normal_folder(build_folder);
  if (build.is_absolute() && is_inside(program_folder, build) &&
      std::find(folders.begin(), folders.end(), build) == folders.end()) {
    folders.push_back(build);
  }
  return folders;
}

Result<void*> module_symbol(std::string_view file_name, const char* symbol) {
  for (const auto& folder : module_folders(executable_folder(), VARDIK_INSTALLED_MODULE_DIR, VARDIK_BUILD_MODULE_DIR)) {
    const std::string path = (folder / file_name).native();
    // RTLD_NOW makes an unresolved symbol fail here, not at a later call into the module.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      if (::access(path.c_str(), F_OK) == 0) return fail("Could not load " + path + ": " + ::dlerror());
      continue;
    }
    if (void* address = ::dlsym(handle, symbol)) return address;
    return fail("Could not load " + path + ": no " + symbol);
  }
  return fail("Could not load " + std::string(file_name) + ": not found beside the program");
}

}  // namespace vardik_lib
