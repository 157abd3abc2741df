#include "lib/on_demand_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "lib/executable_folder.h"

namespace vardik_lib {

Result<void*> module_symbol(std::string_view file_name, const char* symbol) {
  for (const std::string& folder : {executable_folder().native(), std::string(VARDIK_MODULE_DIR)}) {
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
