/*
 * Creates the PDF writer through an entry point in a module loaded on demand, and passes a load
 * error on to the caller.
 */
#include "commands/export/pdf_writer.h"
#include "lib/on_demand_module.h"

namespace vardik_lib::commands::export_ {

Result<std::unique_ptr<PdfWriter>> make_cairo_pdf_writer(std::string_view title, float width_mm, float height_mm,
                                                         std::string_view layer_name) {
  // Looked up on the first call; later calls reuse the result, even a failure.
  static const Result<void*> entry = module_symbol(kPdfModule, kMakePdfWriterEntry);
  if (!entry) return fail(entry.error());
  // Holds a failure until the entry point stores its own result.
  Result<std::unique_ptr<PdfWriter>> writer = fail("");
  reinterpret_cast<MakePdfWriterEntry>(*entry)({title, width_mm, height_mm, layer_name}, writer);
  return writer;
}

}  // namespace vardik_lib::commands::export_
