#pragma once
// Clipboard text and the file manager, through the platform services.
#include <string>

#include "lib/result.h"
#include "platform/services.h"

namespace vardik_lib::commands::file {

Result<std::string> read_clipboard_text(vardik_platform::Services& services);
Status write_clipboard_text(vardik_platform::Services& services, const std::string& text);
// The path goes to the launcher unchanged; the launcher's outcome after the start is not observed.
Status open_path(vardik_platform::Services& services, const std::string& path);
Status open_path_with_selection(vardik_platform::Services& services, const std::string& path);

}  // namespace vardik_lib::commands::file
