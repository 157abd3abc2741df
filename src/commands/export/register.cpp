/*
 * Binds the export command names to their functions, taking the named text arguments from each
 * call and turning the outcome into an Answer.
 */
#include "commands/export/register.h"

#include "commands/export/default_workspace.h"
#include "commands/export/export_pdf.h"
#include "commands/export/html_export.h"
#include "lib/null_answer.h"

namespace vardik_lib::commands::export_ {

void register_commands(CommandRegistry& registry) {
  registry.add("export_html", [](const CommandArgs& args) -> Answer {
    // Content comes first here, but the workspace path does in both PDF exports. The arguments
    // share one type, so the compiler would not notice a swap.
    return null_or_error(export_html(args.text("content"), args.text("workspacePath"), args.text("exportPath")));
  });
  registry.add("export_pdf_to_file", [](const CommandArgs& args) -> Answer {
    return null_or_error(
        export_pdf_to_file(args.text("workspacePath"), args.text("content"), args.text("exportPath")));
  });
  registry.add("export_pdf_file", [](const CommandArgs& args) -> Answer {
    return null_or_error(export_pdf_file(args.text("workspacePath"), args.text("content"), args.text("exportPath")));
  });
  registry.add("get_default_workspace", [](const CommandArgs&) -> Answer {
    auto path = get_default_workspace();
    if (!path) return fail(path.error());
    // The only command here that answers with a value, the path as JSON.
    return OrderedJson(*path);
  });
}

}  // namespace vardik_lib::commands::export_
