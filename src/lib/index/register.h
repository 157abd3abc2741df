#pragma once
#include "lib/dispatcher.h"

namespace vardik_lib::index_commands {
// init_db and the index commands.
void register_commands(CommandRegistry& registry);
}
