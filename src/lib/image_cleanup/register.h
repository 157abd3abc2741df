#pragma once
#include "lib/dispatcher.h"

namespace vardik_lib::image_cleanup_commands {
// orphaned images and their clean-up.
void register_commands(CommandRegistry& registry);
}
