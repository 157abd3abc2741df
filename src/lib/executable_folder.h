#pragma once
// The folder of the running executable (/proc/self/exe): the resource folder, and where the
// modules are looked for first.
#include <filesystem>

namespace vardik_lib {

// Empty when the link cannot be read.
std::filesystem::path executable_folder();

}  // namespace vardik_lib
