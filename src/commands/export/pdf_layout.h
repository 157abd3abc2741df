#pragma once
// Laying the blocks out on A4 pages: one column, one cursor, text widths estimated per
// character class (never measured), all arithmetic in 32-bit floats.
#include <functional>
#include <string_view>
#include <vector>

#include "commands/export/html_elements.h"
#include "commands/export/pdf_writer.h"

namespace vardik_lib::commands::export_ {

namespace page {
inline constexpr float kWidth = 210.0f;
inline constexpr float kHeight = 297.0f;
inline constexpr float kLeftMargin = 25.0f;
inline constexpr float kTextWidth = 160.0f;
inline constexpr float kBottomLimit = 18.0f;
inline constexpr float kTop = kHeight - kBottomLimit;  // the first baseline: 279
inline constexpr std::string_view kLayerName = "Layer 1";
}  // namespace page

using Line = std::vector<TextRun>;
using ExportLog = std::function<void(std::string_view)>;

// Estimated width in mm of one character at `size_pt`.
float char_width(char32_t cp, float size_pt);
float text_width(std::string_view text, float size_pt);
// ((max(11, largest size) * 25.4) / 72) * 1.45
float line_height(const Line& line);

// Breaks between any two characters where the next one would cross 160 mm; white space
// hangs at the end of its line. Line feeds end lines but never make empty ones.
std::vector<Line> wrap_styled_text(const std::vector<TextRun>& runs);

// The cursor and the current layer; new pages are painted white.
class PageFlow {
 public:
  PageFlow(PdfWriter& writer, LayerHandle first) : writer_(writer), layer_(first) {}

  // A new page when the height would reach below the bottom limit.
  void ensure_space(float needed);
  void new_page();

  float cursor = page::kTop;
  LayerHandle layer() const { return layer_; }
  PdfWriter& writer() { return writer_; }

 private:
  PdfWriter& writer_;
  LayerHandle layer_;
};

void paint_page_background(PdfWriter& writer, LayerHandle layer);
void draw_styled_line(PdfWriter& writer, LayerHandle layer, FontHandle font, const Line& line, float y);

// Draws every block in order; images that cannot be loaded are logged and skipped.
void draw_elements(PageFlow& flow, FontHandle font, std::vector<HtmlElement> elements, std::string_view workspace,
                   const ExportLog& log);

}  // namespace vardik_lib::commands::export_
