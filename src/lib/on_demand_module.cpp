#include "lib/on_demand_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

namespace vardik_lib {
namespace {

std::string executable_folder() {
  char target[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target - 1);
  if (length <= 0) return {};
  const std::string_view exe(target, static_cast<size_t>(length));
  const size_t slash = exe.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(exe.substr(0, slash));
}

}  // namespace

Result<void*> module_symbol(std::string_view file_name, const char* symbol) {
  std::string failures;
  for (const std::string& folder : {executable_folder(), std::string(VARDIK_MODULE_DIR)}) {
    if (folder.empty()) continue;
    const std::string path = folder + "/" + std::string(file_name);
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
