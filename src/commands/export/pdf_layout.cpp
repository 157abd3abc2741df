/*
 * Places parsed blocks on PDF pages from top to bottom. draw_elements hands each block to its
 * drawing function, which works out lines or a box, asks PageFlow for room, draws, and lowers the
 * shared cursor by the height used plus a gap. The cursor is a y in mm that falls as the page
 * fills; for text it is the next baseline, for boxes and images the top edge. ensure_space may
 * switch pages, so the layer and the cursor must be read after it.
 */
#include "commands/export/pdf_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "commands/export/image_source.h"
#include "lib/image_codec/image_codec.h"
#include "commands/export/number_text.h"
#include "commands/export/text_chars.h"

namespace vardik_lib::commands::export_ {
namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{1, 1, 1};

namespace code {
constexpr float kFontSize = 11.5f;
constexpr float kTextX = 30.0f;
constexpr float kLineStep = 7.0f;
// The box runs from 25 to 185 mm and its text starts 5 mm in; lines wrap 5 mm before
// the right edge.
constexpr float kInnerWidth = 150.0f;
constexpr Rgb kFill{0.965f, 0.945f, 0.985f};
constexpr Rgb kBorder{0.86f, 0.82f, 0.92f};
constexpr Rgb kText{0.15f, 0.12f, 0.2f};
}  // namespace code

float mm_of_points(float size_pt) { return size_pt * 25.4f / 72.0f; }

bool is_ascii_blank(char32_t cp) { return cp == 0x09 || cp == 0x0A || cp == 0x0C || cp == 0x0D || cp == 0x20; }

// Joins characters of one style, so draw_styled_line writes them with a single call.
void append_char(Line& line, std::string_view bytes, const RunStyle& style) {
  if (!line.empty() && line.back().style == style) line.back().text.append(bytes);
  else line.push_back(TextRun{std::string(bytes), style});
}

std::string two_decimals(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
  return buffer;
}

// Empty lines are kept, but a final line feed adds none: "a\n\nb\n" gives "a", "" and "b". A
// carriage return is dropped only before a line feed. Empty text gives one empty line, so the
// block still gets a box.
std::vector<std::string> code_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!last && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// A code line wider than the box continues on the next line, broken at any character.
void wrap_code_line(const std::string& line, std::vector<std::string>& out) {
  std::string current;
  float width = 0.0f;
  for (size_t at = 0; at < line.size();) {
    const size_t start = at;
    const float w = char_width(next_code_point(line, at), code::kFontSize);
    // At 11.5 pt an ASCII letter is about 2.11 mm wide, so 71 fit into 150 mm. The test for an
    // empty line keeps a blank line from being put out before the first character.
    if (width + w > code::kInnerWidth && !current.empty()) {
      out.push_back(std::move(current));
      current.clear();
      width = 0.0f;
    }
    current.append(line, start, at - start);
    width += w;
  }
  // Also runs for an empty input line, which must keep its row in the box.
  out.push_back(std::move(current));
}

// 7 mm for each line plus 5 mm of padding above and below.
float code_box_height(size_t lines) { return static_cast<float>(lines) * code::kLineStep + 10.0f; }

// The exact opposite of the test in ensure_space for the same height, so a part counted as fitting
// does not cause a page change in draw_code_part. From the top at 279 mm, 35 lines need 245 + 10 +
// 5 = 260 mm and end at 19, above the limit of 18; 36 lines do not fit.
bool code_part_fits(float cursor, size_t lines) { return !(page::kBottomLimit > cursor - (code_box_height(lines) + 5.0f)); }

void draw_code_part(PageFlow& flow, FontHandle font, const std::vector<std::string>& lines, size_t from, size_t to) {
  PdfWriter& writer = flow.writer();
  const float box = code_box_height(to - from);
  flow.ensure_space(box + 5.0f);
  const LayerHandle layer = flow.layer();
  writer.set_fill_color(layer, code::kFill);
  writer.set_outline_color(layer, code::kBorder);
  writer.add_rect(layer, page::kLeftMargin, flow.cursor, page::kLeftMargin + page::kTextWidth, flow.cursor - box,
                  PaintMode::FillStroke);
  writer.set_fill_color(layer, code::kText);
  // The first baseline lies 8.2 mm below the top of the box: the padding and then most of a
  // letter's height.
  float baseline = (flow.cursor - 5.0f) - 3.2f;
  for (size_t i = from; i < to; ++i) {
    writer.write_text(layer, lines[i], code::kFontSize, code::kTextX, baseline, font);
    baseline = baseline - code::kLineStep;
  }
  writer.set_fill_color(layer, kBlack);
  flow.cursor = flow.cursor - (box + 5.0f + 1.0f);
}

void draw_code_block(PageFlow& flow, FontHandle font, const CodeBlock& block) {
  std::vector<std::string> lines;
  for (const std::string& line : code_lines(block.text)) wrap_code_line(line, lines);
  // A block that fits on an empty page is never split; ensure_space moves it whole to the next
  // page if the current one is too full.
  if (code_part_fits(page::kTop, lines.size())) {
    draw_code_part(flow, font, lines, 0, lines.size());
    return;
  }
  // Taller than a page: each part that fits gets its own box, continued on the next page.
  size_t from = 0;
  while (from < lines.size()) {
    size_t count = 0;
    while (from + count < lines.size() && code_part_fits(flow.cursor, count + 1)) ++count;
    // Not even one line fits under the cursor. On a new page at least one does, so the loop always
    // gets ahead.
    if (count == 0) {
      flow.new_page();
      continue;
    }
    draw_code_part(flow, font, lines, from, from + count);
    from += count;
  }
}

// Room is asked for line by line, so a paragraph may continue on the next page. One without
// visible text still lowers the cursor by 5 mm.
void draw_paragraph(PageFlow& flow, FontHandle font, const Paragraph& block, const ExportLog& log) {
  log("[export_pdf_file] rendering paragraph with " + std::to_string(block.runs.size()) + " styled runs\n");
  for (const Line& line : wrap_styled_text(block.runs)) {
    const float h = line_height(line);
    flow.ensure_space(h);
    draw_styled_line(flow.writer(), flow.layer(), font, line, flow.cursor);
    flow.cursor = flow.cursor - h;
  }
  flow.cursor = flow.cursor - 5.0f;
}

void draw_heading(PageFlow& flow, FontHandle font, Heading block) {
  const float size = block.level == 1 ? 18.0f : block.level == 2 ? 14.0f : 12.0f;
  // The heading size is a minimum: in a level 1 heading 11 pt text grows to 18, while a 24 pt run
  // stays at 24. The block is taken by value because its runs are changed here.
  for (TextRun& run : block.runs) run.style.font_size = std::max(run.style.font_size, size);
  for (const Line& line : wrap_styled_text(block.runs)) {
    const float h = line_height(line) + 2.0f;
    flow.ensure_space(h);
    draw_styled_line(flow.writer(), flow.layer(), font, line, flow.cursor);
    flow.cursor = flow.cursor - h;
  }
  flow.cursor = flow.cursor - 5.5f;
}

struct ImageBox {
  float w, h;
};

// Sizes the image in mm, taking 96 pixels as an inch. The percentage of the text width is an upper
// limit, so a small image is not enlarged; NaN stands for no percentage. For 1000 x 2000 pixels
// the natural width of 264.6 mm is cut to 160, the height becomes 320, and the last step scales
// both by 261 / 320 to 130.5 x 261 mm.
ImageBox image_box(const Image& block) {
  const float pw = static_cast<float>(block.width), ph = static_cast<float>(block.height);
  // A width of zero would divide by zero, so such an image counts as square.
  const float ratio = block.width == 0 ? 1.0f : ph / pw;
  const float natural = (std::max(pw, 1.0f) * 25.4f) / 96.0f;
  float limit = page::kTextWidth;
  if (!std::isnan(block.width_percent)) {
    const float p = std::min(std::max(block.width_percent, 1.0f), 100.0f);
    limit = std::min((p / 100.0f) * page::kTextWidth, page::kTextWidth);
  }
  float w = std::min(natural, limit);
  float h = ratio * w;
  if (h > 261.0f) {
    const float f = 261.0f / h;
    h = h * f;
    w = w * f;
  }
  return {w, h};
}

void draw_image(PageFlow& flow, const Image& block, std::string_view workspace, const ExportLog& log) {
  log("[export_pdf_file] image found src=" + block.src + " intrinsic=" + std::to_string(block.width) + "x" +
      std::to_string(block.height) + " width_percent=" + shortest_f32(block.width_percent) + " align=" + block.align +
      "\n");
  auto bytes = load_image_bytes(block.src, workspace);
  if (!bytes) {
    log("[export_pdf_file] image skipped: " + bytes.error() + "\n");
    return;
  }
  // Loading and decoding come before ensure_space, so a skipped image neither opens a page nor
  // moves the cursor.
  auto picture = image_codec::decode_rgb(*bytes);
  if (!picture) {
    log("[export_pdf_file] image skipped: " + picture.error() + "\n");
    return;
  }
  const auto [w, h] = image_box(block);
  flow.ensure_space(h + 5.0f);
  // Any other align value centres: 80 mm wide starts at 25 + 40 = 65 mm, against 25 for left and
  // 105 for right.
  const float x = block.align == "right"  ? (page::kLeftMargin + page::kTextWidth) - w
                  : block.align == "left" ? page::kLeftMargin
                                          : (page::kTextWidth - w) * 0.5f + page::kLeftMargin;
  const float y = flow.cursor - h;
  log("[export_pdf_file] drawing image at x=" + two_decimals(x) + ", y=" + two_decimals(y) + ", w=" + two_decimals(w) +
      ", h=" + two_decimals(h) + "\n");
  // At 25.4 dpi one pixel is 1 mm, so the scale is the box size divided by the pixel count: 80 mm
  // over 400 pixels is 0.2. The count comes from the decoded picture, the box from the size stated
  // in the block.
  flow.writer().place_image(flow.layer(), *picture, x, y, w / static_cast<float>(picture->width),
                            h / static_cast<float>(picture->height), 25.4f);
  flow.cursor = (y - 5.0f) - 1.0f;
}

}  // namespace

float char_width(char32_t cp, float size_pt) {
  const float k = is_ascii_blank(cp) ? 0.32f : cp < 0x80 ? 0.52f : 0.95f;
  return ((k * size_pt) * 25.4f) / 72.0f;
}

float text_width(std::string_view text, float size_pt) {
  float width = 0.0f;
  for (size_t at = 0; at < text.size();) width += char_width(next_code_point(text, at), size_pt);
  return width;
}

// Text below 11 pt does not tighten the lines: 6 pt and 11 pt both give about 5.63 mm, 18 pt gives
// 9.21 mm.
float line_height(const Line& line) {
  float largest = 0.0f;
  for (const TextRun& run : line) largest = std::max(largest, run.style.font_size);
  const float m = std::max(11.0f, largest);
  return ((m * 25.4f) / 72.0f) * 1.45f;
}

std::vector<Line> wrap_styled_text(const std::vector<TextRun>& runs) {
  std::vector<Line> lines;
  Line current;
  float width = 0.0f;
  for (const TextRun& run : runs) {
    const std::string& text = run.text;
    for (size_t at = 0; at < text.size();) {
      const size_t start = at;
      const char32_t cp = next_code_point(text, at);
      if (cp == U'\n') {
        if (!current.empty()) lines.push_back(std::move(current));
        current.clear();
        width = 0.0f;
        continue;
      }
      const float w = char_width(cp, run.style.font_size);
      // White space is let past the edge, and the next visible character then starts the new line.
      // The width runs on across style changes, so a line may hold several runs.
      if (width + w > page::kTextWidth && !current.empty() && !is_unicode_white_space(cp)) {
        lines.push_back(std::move(current));
        current.clear();
        width = 0.0f;
      }
      append_char(current, std::string_view(text).substr(start, at - start), run.style);
      width = width + w;
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

// Ending exactly on the limit still fits. At most one page is added, even when the height is more
// than a page offers.
void PageFlow::ensure_space(float needed) {
  if (page::kBottomLimit > cursor - needed) new_page();
}

// Layer and cursor change together; a layer handle taken earlier still names the old page.
void PageFlow::new_page() {
  layer_ = writer_.add_page(page::kWidth, page::kHeight, page::kLayerName);
  cursor = page::kHeight - page::kBottomLimit;
  paint_page_background(writer_, layer_);
}

// Leaves the fill colour black for what follows. new_page calls this, the PageFlow constructor
// does not.
void paint_page_background(PdfWriter& writer, LayerHandle layer) {
  writer.set_fill_color(layer, kWhite);
  writer.add_rect(layer, 0.0f, 0.0f, page::kWidth, page::kHeight, PaintMode::Fill);
  writer.set_fill_color(layer, kBlack);
}

// Works in two passes because each highlight reaches a little past its text on both sides; drawn
// run by run, it would cover the end of the text before it. Both passes advance x by the same
// estimated widths, which keeps highlights and text aligned.
void draw_styled_line(PdfWriter& writer, LayerHandle layer, FontHandle font, const Line& line, float y) {
  float x = page::kLeftMargin;
  for (const TextRun& run : line) {
    if (run.text.empty()) continue;
    const float w = text_width(run.text, run.style.font_size);
    if (run.style.background) {
      writer.set_fill_color(layer, *run.style.background);
      const float s = mm_of_points(run.style.font_size);
      // The overhang is 12 % of the font size but at least 0.35 mm; at 11 pt it is about 0.47 mm.
      const float o = std::max(0.12f * s, 0.35f);
      writer.add_rect(layer, x - o, y - 0.28f * s, x + w + o, y + 1.02f * s, PaintMode::Fill);
    }
    x = x + w;
  }
  x = page::kLeftMargin;
  for (const TextRun& run : line) {
    if (run.text.empty()) continue;
    writer.set_fill_color(layer, run.style.color);
    writer.write_text(layer, run.text, run.style.font_size, x, y, font);
    x = x + text_width(run.text, run.style.font_size);
  }
  writer.set_fill_color(layer, kBlack);
}

void draw_elements(PageFlow& flow, FontHandle font, std::vector<HtmlElement> elements, std::string_view workspace,
                   const ExportLog& log) {
  for (HtmlElement& element : elements) {
    if (auto* paragraph = std::get_if<Paragraph>(&element)) {
      draw_paragraph(flow, font, *paragraph, log);
    } else if (auto* heading = std::get_if<Heading>(&element)) {
      // Moved, not copied: draw_heading changes its own block, and this element is replaced below
      // anyway.
      draw_heading(flow, font, std::move(*heading));
    } else if (auto* code_block = std::get_if<CodeBlock>(&element)) {
      draw_code_block(flow, font, *code_block);
    } else if (auto* image = std::get_if<Image>(&element)) {
      draw_image(flow, *image, workspace, log);
    }
    element = Paragraph{};  // drawn blocks are let go as the loop moves on
  }
}

}  // namespace vardik_lib::commands::export_
