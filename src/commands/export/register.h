#pragma once
#include "lib/dispatcher.h"

namespace vardik_lib::commands::export_ {
// export_html, export_pdf_to_file, export_pdf_file, get_default_workspace.
void register_commands(CommandRegistry& registry);
}
