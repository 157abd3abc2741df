// The entry points of the PDF module (vardik-pdf.so).
#include "commands/export/pdf_fonts.h"
#include "commands/export/pdf_writer.h"
#include "lib/on_demand_module.h"

using vardik_lib::commands::export_::FontFile;
using vardik_lib::commands::export_::PdfWriter;
using vardik_lib::commands::export_::PdfWriterRequest;

// out is assigned on success and on failure alike, so the caller reads the outcome from the
// Result, not from a return value.
VARDIK_MODULE_ENTRY void vardik_make_cairo_pdf_writer(
    const PdfWriterRequest& request, vardik_lib::Result<std::unique_ptr<PdfWriter>>& out) {
  out = vardik_lib::commands::export_::new_cairo_pdf_writer(request.title, request.width_mm, request.height_mm,
                                                            request.layer_name);
}

// An empty out means that fontconfig gave no usable font for Simplified Chinese.
VARDIK_MODULE_ENTRY void vardik_fontconfig_chinese_font(std::optional<FontFile>& out) {
  out = vardik_lib::commands::export_::fontconfig_chinese_font();
}
