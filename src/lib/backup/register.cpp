#include "lib/backup/register.h"

namespace vardik_lib::backup_commands {

void register_commands(CommandRegistry& /*registry*/) {}

}  // namespace vardik_lib::backup_commands
