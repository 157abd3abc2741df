#pragma once
// What the PDF export asks of a document writer: millimetres in, origin at the bottom-left
// corner, y up. Pages are only ever appended and drawing goes to the last page's one layer.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "commands/export/inline_runs.h"
#include "lib/image_codec/image_codec.h"
#include "lib/result.h"

namespace vardik_lib::commands::export_ {

using image_codec::RgbImage;

struct FontHandle {
  int id = -1;
  bool operator==(const FontHandle&) const = default;
};

// The layer of one page; the writer hands it out and drawing names it.
struct LayerHandle {
  size_t page = 0;
  bool operator==(const LayerHandle&) const = default;
};

enum class PaintMode { Fill, FillStroke };

class PdfWriter {
 public:
  virtual ~PdfWriter() = default;

  // The first page's layer, made with the document.
  virtual LayerHandle first_layer() const = 0;
  virtual LayerHandle add_page(float width_mm, float height_mm, std::string_view layer_name) = 0;

  // A TrueType or OpenType file or collection, read whole; `face_index` picks the face.
  virtual Result<FontHandle> add_external_font(std::string bytes, long face_index = 0) = 0;
  virtual Result<FontHandle> add_builtin_helvetica() = 0;

  virtual void set_fill_color(LayerHandle layer, Rgb color) = 0;
  virtual void set_outline_color(LayerHandle layer, Rgb color) = 0;
  // Two opposite corners; non-zero winding rule.
  virtual void add_rect(LayerHandle layer, float x1, float y1, float x2, float y2, PaintMode mode) = 0;
  // Baseline starts at (x, y); painted in the fill colour.
  virtual void write_text(LayerHandle layer, std::string_view text, float size_pt, float x, float y,
                          FontHandle font) = 0;
  // Lower-left corner at (x, y); one pixel is 25.4/dpi mm before scaling.
  virtual void place_image(LayerHandle layer, const RgbImage& image, float x, float y, float scale_x, float scale_y,
                           float dpi) = 0;

  // The whole document as bytes; the writer is used up.
  virtual Result<std::string> save() = 0;
};

// A document over cairo's PDF surface, its first page made with one layer. cairo, and the
// X libraries it links, live in the module kPdfModule, loaded with the first document.
Result<std::unique_ptr<PdfWriter>> make_cairo_pdf_writer(std::string_view title, float width_mm, float height_mm,
                                                         std::string_view layer_name);

inline constexpr std::string_view kPdfModule = "vardik-pdf.so";
// The module's side: the writer itself, and its entry point (C name, for dlsym).
Result<std::unique_ptr<PdfWriter>> new_cairo_pdf_writer(std::string_view title, float width_mm, float height_mm,
                                                        std::string_view layer_name);
struct PdfWriterRequest {
  std::string_view title;
  float width_mm = 0, height_mm = 0;
  std::string_view layer_name;
};
using MakePdfWriterEntry = void (*)(const PdfWriterRequest& request, Result<std::unique_ptr<PdfWriter>>& out);
inline constexpr const char* kMakePdfWriterEntry = "vardik_make_cairo_pdf_writer";

}  // namespace vardik_lib::commands::export_
