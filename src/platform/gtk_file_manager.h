#pragma once
// The freedesktop file manager's ShowItems call on the session bus.
#include <string>

#include "lib/result.h"

namespace vardik_platform {

// Asks the file manager to open the folder holding the item (a file:// URI) with the item
// selected. Fails when there is no session bus or no file manager answers.
vardik_lib::Status show_items_over_dbus(const std::string& uri);

}  // namespace vardik_platform
