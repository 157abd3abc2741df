#pragma once
#include "lib/dispatcher.h"

namespace vardik_lib::backup_commands {
// create, restore, list, delete and prune backups.
void register_commands(CommandRegistry& registry);
}
