#include "lib/image_cleanup/register.h"

namespace vardik_lib::image_cleanup_commands {

void register_commands(CommandRegistry& /*registry*/) {}

}  // namespace vardik_lib::image_cleanup_commands
