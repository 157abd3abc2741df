#pragma once
// Parts that bring heavy libraries (cairo's PDF surface and the X libraries behind it, GTK)
// are shared objects of their own, loaded on first use: a run that needs none of them maps
// none of those libraries.
#include <string_view>

#include "lib/result.h"

// A module's entry point: a C name, seen from outside the module.
#define VARDIK_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

namespace vardik_lib {

// The address of `symbol` in the module `file_name` ("vardik-pdf.so"), which is looked for
// beside the running executable, then in the build tree it was built in. Modules stay
// loaded for the life of the process.
Result<void*> module_symbol(std::string_view file_name, const char* symbol);

}  // namespace vardik_lib
