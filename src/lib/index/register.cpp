#include "lib/index/register.h"

namespace vardik_lib::index_commands {

void register_commands(CommandRegistry& /*registry*/) {}

}  // namespace vardik_lib::index_commands
