/*
 * Fills one command registry by handing it to each command group in turn, so a caller needs this
 * single call. Each group adds its own commands to the registry it is given, and a new group joins
 * through a further call here.
 */
#include "commands/crypto/register.h"
#include "commands/export/register.h"
#include "commands/file/images/register.h"
#include "commands/file/register.h"
#include "lib/backup/register.h"
#include "lib/dispatcher.h"
#include "lib/image_cleanup/register.h"
#include "lib/index/register.h"
#include "lib/window_commands.h"

namespace vardik_lib {

void register_all_commands(CommandRegistry& registry) {
  commands::file::register_commands(registry);
  backup_commands::register_commands(registry);
  commands::export_::register_commands(registry);
  commands::file::images::register_commands(registry);
  commands::crypto::register_commands(registry);
  index_commands::register_commands(registry);
  register_window_commands(registry);
  image_cleanup_commands::register_commands(registry);
}

}  // namespace vardik_lib
