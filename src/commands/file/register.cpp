#include "commands/file/register.h"

namespace vardik_lib::commands::file {

void register_commands(CommandRegistry& /*registry*/) {}

}  // namespace vardik_lib::commands::file
