#include "commands/crypto/register.h"

namespace vardik_lib::commands::crypto {

void register_commands(CommandRegistry& /*registry*/) {}

}  // namespace vardik_lib::commands::crypto
