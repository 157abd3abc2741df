#pragma once
// Parts that bring heavy libraries (cairo's PDF surface and the X libraries behind it, GTK)
// are shared objects of their own, loaded on first use: a run that needs none of them maps
// none of those libraries.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

// A module's entry point: a C name, seen from outside the module.
#define VARDIK_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

namespace vardik_lib {

// The address of `symbol` in the module `file_name` ("vardik-pdf.so"), looked for in
// module_folders() of the running executable. Modules stay loaded for the life of the process.
Result<void*> module_symbol(std::string_view file_name, const char* symbol);

// Where a program in `program_folder` looks for its modules, in order: beside itself (a build
// folder), the installed layout's folder `installed_relative` to it, and `build_folder`, but
// that only for a program that runs from inside it (the tests): an installed or copied
// program never reaches into a build folder.
std::vector<std::filesystem::path> module_folders(const std::filesystem::path& program_folder,
                                                  const std::filesystem::path& installed_relative,
                                                  const std::filesystem::path& build_folder);

}  // namespace vardik_lib
