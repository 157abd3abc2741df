#pragma once
// A random version 4 UUID, hyphenated lower case (36 characters).
#include <string>

namespace vardik_lib::backup_commands {

std::string uuid_v4();

}  // namespace vardik_lib::backup_commands
