#include "commands/file/images/register.h"

namespace vardik_lib::commands::file::images {

void register_commands(CommandRegistry& /*registry*/) {}

}  // namespace vardik_lib::commands::file::images
