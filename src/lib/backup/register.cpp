/*
 * Binds the backup command names to the functions that do the work. Each handler takes its
 * arguments by name from CommandArgs, calls one function and turns the outcome into an Answer: a
 * failure passes on its error text, a success becomes JSON. Commands with nothing to report answer
 * null.
 */
#include "lib/backup/register.h"

#include "commands/backup/backup_list.h"
#include "lib/backup/backup_files.h"
#include "lib/backup/create_backup.h"
#include "lib/backup/restore_backup.h"

namespace vardik_lib::backup_commands {

void register_commands(CommandRegistry& registry) {
  registry.add("create_backup", [](const CommandArgs& args) -> Answer {
    auto path = create_backup(args.text("workspacePath"), args.text("backupPath"));
    if (!path) return fail(path.error());
    return OrderedJson(*path);
  });
  registry.add("restore_backup", [](const CommandArgs& args) -> Answer {
    if (auto restored = restore_backup(args.text("workspacePath"), args.text("backupPath")); !restored) {
      return fail(restored.error());
    }
    return OrderedJson(nullptr);
  });
  registry.add("get_backup_list", [](const CommandArgs& args) -> Answer {
    auto list = commands::backup::get_backup_list(args.text("workspacePath"));
    if (!list) return fail(list.error());
    // Starts as an array so that a workspace without backups answers [] rather than null.
    OrderedJson out = OrderedJson::array();
    for (const auto& info : *list) out.push_back(commands::backup::to_json(info));
    return out;
  });
  registry.add("get_backup_dir", [](const CommandArgs& args) -> Answer {
    // The only handler without a failure branch: the folder's path is answered as it comes.
    return OrderedJson(get_backup_dir(args.text("workspacePath")));
  });
  registry.add("delete_backup_file", [](const CommandArgs& args) -> Answer {
    if (auto deleted = delete_backup_file(args.text("filePath")); !deleted) return fail(deleted.error());
    return OrderedJson(nullptr);
  });
  registry.add("clean_old_backups", [](const CommandArgs& args) -> Answer {
    if (auto cleaned = clean_old_backups(args.text("workspacePath"), args.usize("keepCount")); !cleaned) {
      return fail(cleaned.error());
    }
    return OrderedJson(nullptr);
  });
}

}  // namespace vardik_lib::backup_commands
