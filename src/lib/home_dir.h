#pragma once
// The user's home folder: $HOME when set and non-empty, else the password database.
#include <filesystem>
#include <optional>

namespace vardik_lib {

std::optional<std::filesystem::path> home_dir();

}  // namespace vardik_lib
