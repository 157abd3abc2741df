#pragma once
#include "lib/dispatcher.h"

namespace vardik_lib {

// minimize_window, maximize_window, close_window and get_window_drag_region.
void register_window_commands(CommandRegistry& registry);

}  // namespace vardik_lib
