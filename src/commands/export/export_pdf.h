#pragma once
// The PDF export command: blocks of the editor HTML laid out on A4 pages, written whole.
#include <string_view>

#include "commands/export/pdf_fonts.h"
#include "lib/result.h"

namespace vardik_lib::commands::export_ {

// Progress goes to export_debug.log in the workspace, the font search to `fonts.log_dir`.
Status export_pdf_file(std::string_view workspace, std::string_view content, std::string_view export_path,
                       const FontSearch& fonts = default_font_search());

}  // namespace vardik_lib::commands::export_
