#include "commands/export/default_workspace.h"
#include "commands/export/register.h"

namespace vardik_lib::commands::export_ {

void register_commands(CommandRegistry& registry) {
  registry.add("get_default_workspace", [](const CommandArgs&) -> Answer {
    auto path = get_default_workspace();
    if (!path) return fail(path.error());
    return OrderedJson(*path);
  });
}

}  // namespace vardik_lib::commands::export_
