#pragma once
// libzip's own texts: for an error code, and for an archive's last error.
#include <zip.h>

#include <string>

namespace vardik_lib::backup_commands {

std::string zip_error_text(zip_t* archive);
std::string zip_error_text(int code);

}  // namespace vardik_lib::backup_commands
