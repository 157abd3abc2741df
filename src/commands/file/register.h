#pragma once
#include "lib/dispatcher.h"

namespace vardik_lib::commands::file {
// workspace, settings, note tree, note files, clipboard text, opening paths.
void register_commands(CommandRegistry& registry);
}
