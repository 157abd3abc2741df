#pragma once
// The two HTML exports: a screen document and a printable A4 document, images inlined.
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::commands::export_ {

enum class HtmlTemplate { Screen, Print };

// Head part of the template (through the body start tag and its line break), the HTML
// as given, then "\n</body>\n</html>".
std::string html_document(HtmlTemplate kind, std::string_view body);

Status export_html(std::string_view content, std::string_view workspace, std::string_view export_path);
// Writes the printable HTML document, not a PDF.
Status export_pdf_to_file(std::string_view workspace, std::string_view content, std::string_view export_path);

}  // namespace vardik_lib::commands::export_
