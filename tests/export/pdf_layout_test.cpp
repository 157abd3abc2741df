// Page layout against a writer that records what it is asked to draw.
#include <gtest/gtest.h>

#include <cmath>

#include "commands/export/pdf_layout.h"
#include "export/test_images.h"
#include "lib/base64.h"

namespace vardik_lib::commands::export_ {
namespace {

// Checks the page layout by drawing HTML elements into a writer that lists the operations instead
// of producing a PDF, so tests can read back positions, sizes, colours and page numbers. An Op
// keeps the numeric arguments in a to e in call order, so their meaning depends on its kind.
// Layout joins that writer, the page flow and the collected log; the drawing tests build one per
// run, draw, then compare operations, final cursor or log. Distances are millimetres with y
// growing upwards, so the cursor falls as content is added, while font sizes are points.
struct Op {
  std::string kind;  // "page", "fill", "outline", "rect", "rect+stroke", "text", "image"
  size_t page = 0;
  std::string text;
  float a = 0, b = 0, c = 0, d = 0, e = 0;
};

class RecordingWriter final : public PdfWriter {
 public:
  LayerHandle first_layer() const override { return {0}; }
  // The page that exists from the start is 0, so the first added page is 1 and the counter equals
  // the number of page breaks. The page size is not recorded.
  LayerHandle add_page(float, float, std::string_view layer_name) override {
    ops.push_back({"page", ++pages, std::string(layer_name)});
    return {pages};
  }
  Result<FontHandle> add_external_font(std::string, long) override { return FontHandle{0}; }
  Result<FontHandle> add_builtin_helvetica() override { return FontHandle{1}; }
  void set_fill_color(LayerHandle l, Rgb c) override { ops.push_back({"fill", l.page, "", c.r, c.g, c.b}); }
  void set_outline_color(LayerHandle l, Rgb c) override { ops.push_back({"outline", l.page, "", c.r, c.g, c.b}); }
  // Corners are stored as passed, without sorting: a code box gives its top edge as b and its
  // bottom as d, a highlight gives the lower edge first.
  void add_rect(LayerHandle l, float x1, float y1, float x2, float y2, PaintMode mode) override {
    ops.push_back({mode == PaintMode::Fill ? "rect" : "rect+stroke", l.page, "", x1, y1, x2, y2});
  }
  void write_text(LayerHandle l, std::string_view text, float size, float x, float y, FontHandle) override {
    ops.push_back({"text", l.page, std::string(text), x, y, size});
  }
  // Of the picture itself only the pixel size is kept, as text such as 1000x500.
  void place_image(LayerHandle l, const RgbImage& image, float x, float y, float sx, float sy, float dpi) override {
    ops.push_back({"image", l.page, std::to_string(image.width) + "x" + std::to_string(image.height), x, y, sx, sy,
                   dpi});
  }
  Result<std::string> save() override { return std::string(); }

  // Returns copies in drawing order. The kind must match exactly, so "rect" leaves out stroked
  // code boxes but includes the white background of a new page.
  std::vector<Op> of(std::string_view kind) const {
    std::vector<Op> out;
    for (const Op& op : ops) if (op.kind == kind) out.push_back(op);
    return out;
  }

  std::vector<Op> ops;
  size_t pages = 0;
};

struct Layout {
  RecordingWriter writer;
  // The flow draws into the writer above, so the writer must be declared before it. Drawing starts
  // on page 0.
  PageFlow flow{writer, {0}};
  std::string log;

  explicit Layout(float cursor = page::kTop) { flow.cursor = cursor; }
  // The default workspace does not exist, so only images carried in data URLs can load. Log
  // messages pile up across calls on the same Layout.
  void draw(std::vector<HtmlElement> elements, std::string_view workspace = "/nonexistent") {
    draw_elements(flow, FontHandle{0}, std::move(elements), workspace, [&](std::string_view m) { log += m; });
  }
};

Paragraph paragraph(std::string text, float size = 11.0f) {
  RunStyle style;
  style.font_size = size;
  return Paragraph{{TextRun{std::move(text), style}}};
}

std::string png_data_url(uint32_t w, uint32_t h) { return "data:image/png;base64," + base64::encode(test::png_bytes(w, h)); }

constexpr float kNear = 1e-3f;

TEST(PdfLayout, WidthsAndLineHeights) {
  // Widths are a share of the font size in millimetres: 11 pt is 3.8806 mm, a space takes 0.32 of
  // it, other ASCII 0.52 and wider characters 0.95.
  EXPECT_NEAR(char_width(U' ', 11), 1.2418f, 1e-4);
  EXPECT_NEAR(char_width(U'a', 11), 2.0179f, 1e-4);
  EXPECT_NEAR(char_width(U'中', 11), 3.6865f, 1e-4);
  EXPECT_NEAR(char_width(0x0B, 11), 2.0179f, 1e-4);  // vertical tab counts as other ASCII
  // A no-break space is measured like a CJK character, not like a plain space.
  EXPECT_NEAR(char_width(0xA0, 11), 3.6865f, 1e-4);
  RunStyle s12, s8;
  s12.font_size = 12;
  s8.font_size = 8;
  struct Case {
    Line line;
    float height;
  };
  // Height is 1.45 times the largest run, so 12 pt gives 4.2333 * 1.45 = 6.1383. Runs below 11 pt
  // do not shrink the line: 8 pt still yields the 11 pt height of 5.6268.
  const Case cases[] = {
      {{{"a", s12}, {"b", RunStyle{}}}, 6.1383f},
      {{{"a", s8}}, 5.6268f},
      {{{"a", RunStyle{}}}, 5.6268f},
  };
  for (const Case& c : cases) EXPECT_NEAR(line_height(c.line), c.height, 1e-4);
}

TEST(PdfLayout, Wrapping) {
  // Joins the runs of each line, so these cases compare only where lines break and not how they
  // are styled.
  const auto texts = [](const std::vector<Line>& lines) {
    std::vector<std::string> out;
    for (const Line& line : lines) {
      std::string joined;
      for (const TextRun& run : line) joined += run.text;
      out.push_back(joined);
    }
    return out;
  };
  const std::string letters79(79, 'a');
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // The text area is 160 mm wide, so 79 letters of 2.0179 mm (159.41) fit and the 80th does not.
  // Blank lines, whether inside the text or at its ends, produce no line, and empty text gives
  // none at all.
  const Case cases[] = {
      {std::string(80, 'a'), {letters79, "a"}},
      {letters79 + " b", {letters79 + " ", "b"}},  // the space hangs, the word moves down
      {letters79 + "bcd", {letters79, "bcd"}},     // a word is cut without a hyphen
      {"a\n\n\nb", {"a", "b"}},
      {"\nx\n", {"x"}},
      {std::string(44 * 3, 'x').replace(0, 132, ""), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts(wrap_styled_text({TextRun{c.text, RunStyle{}}})), c.lines) << c.text;
  }
  std::string cjk;
  for (int i = 0; i < 44; ++i) cjk += "中";
  // The size is in bytes: 43 characters of 3.6865 mm fit in 160 mm, each taking three bytes in
  // UTF-8, so the cut must fall between whole characters.
  EXPECT_EQ(texts(wrap_styled_text({TextRun{cjk, RunStyle{}}})).front().size(), 43u * 3);

  // Runs in different styles stay apart inside a line.
  RunStyle red;
  red.color = {1, 0, 0};
  // The empty third run must vanish rather than leave a run without text at the end of the line.
  const auto lines = wrap_styled_text({{"ab", RunStyle{}}, {"cd", red}, {"", red}});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (Line{{"ab", RunStyle{}}, {"cd", red}}));
}

TEST(PdfLayout, ParagraphBreaksAndPageBreaks) {
  struct Case {
    float cursor;
    bool new_page;
    float baseline;
  };
  // A line needs its full height above the bottom limit of 18 mm. From 23.6 it would end at 17.97
  // and so moves to a new page at 279; from 23.7 it ends at 18.07 and stays.
  const Case cases[] = {{23.6f, true, 279.0f}, {23.7f, false, 23.7f}, {279.0f, false, 279.0f}};
  for (const Case& c : cases) {
    Layout run(c.cursor);
    run.draw({paragraph("word")});
    EXPECT_EQ(run.writer.pages, c.new_page ? 1u : 0u) << c.cursor;
    const auto texts = run.writer.of("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NEAR(texts[0].b, c.baseline, kNear);
    // After the line height a paragraph leaves a gap of 5 mm, taken from the baseline of its last
    // line.
    EXPECT_NEAR(run.flow.cursor, c.baseline - 5.6268f - 5.0f, kNear);
    EXPECT_EQ(run.log, "[export_pdf_file] rendering paragraph with 1 styled runs\n");
  }
  // A new page is painted white before anything is drawn on it, under the same layer name.
  Layout run(20.0f);
  run.draw({paragraph("x")});
  // Stops the test before the indexed reads below if too little was drawn. The fill colour comes
  // between the page and its 210 by 297 mm rectangle.
  ASSERT_GE(run.writer.ops.size(), 4u);
  EXPECT_EQ(run.writer.ops[0].kind, "page");
  EXPECT_EQ(run.writer.ops[0].text, "Layer 1");
  EXPECT_EQ(run.writer.ops[2].kind, "rect");
  EXPECT_EQ(run.writer.ops[2].c, 210.0f);
  EXPECT_EQ(run.writer.ops[2].d, 297.0f);
}

TEST(PdfLayout, HeadingsAndHighlights) {
  RunStyle big;
  big.font_size = 24;
  Layout run;
  // A heading level sets a minimum size, 18 pt for level 1 and 12 pt for level 4. A run that is
  // already larger, like the 24 pt one, keeps its size.
  run.draw({Heading{{{"Title", RunStyle{}}}, 1}, Heading{{{"Big", big}}, 1}, Heading{{{"Small", RunStyle{}}}, 4}});
  const auto texts = run.writer.of("text");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].c, 18.0f);
  EXPECT_EQ(texts[1].c, 24.0f);
  EXPECT_EQ(texts[2].c, 12.0f);
  // The first heading takes its line height plus 2 mm, 9.2075 + 2 = 11.2075, and then a gap of 5.5
  // mm. The 24 pt heading follows the same sum with 12.2767 + 2.
  EXPECT_NEAR(texts[1].b, 279.0f - 11.2075f - 5.5f, kNear);
  EXPECT_NEAR(texts[2].b, texts[1].b - 14.2767f - 5.5f, kNear);
  EXPECT_EQ(run.log, "");  // headings are not logged

  RunStyle marked;
  marked.background = Rgb{1, 1, 0};
  Layout highlight;
  highlight.draw({Paragraph{{{"ab", RunStyle{}}, {"cd", marked}}}});
  const auto rects = highlight.writer.of("rect");
  ASSERT_EQ(rects.size(), 1u);
  // Here s is the font size in millimetres, o the sideways overhang of the highlight, and x the
  // start of the marked run after two letters from the left margin at 25. The box spans 0.28 s
  // below the baseline to 1.02 s above it.
  const float s = 11.0f * 25.4f / 72.0f, o = 0.12f * s, x = 25.0f + 2 * 2.0179f;
  EXPECT_NEAR(rects[0].a, x - o, kNear);
  EXPECT_NEAR(rects[0].b, 279.0f - 0.28f * s, kNear);
  EXPECT_NEAR(rects[0].c, x + 2 * 2.0179f + o, kNear);
  EXPECT_NEAR(rects[0].d, 279.0f + 1.02f * s, kNear);
  const auto texts2 = highlight.writer.of("text");
  ASSERT_EQ(texts2.size(), 2u);
  EXPECT_NEAR(texts2[1].a, x, kNear);
  // Without the return to black, the highlight's yellow fill would remain the current colour for
  // whatever is drawn next.
  EXPECT_EQ(highlight.writer.ops.back().kind, "fill");  // ends with black
  EXPECT_EQ(highlight.writer.ops.back().a, 0.0f);
}

TEST(PdfLayout, CodeBlocks) {
  // Joins the lines without a trailing newline, so n is exactly the number of lines in the block.
  const auto lines_of = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
    return text;
  };
  {
    Layout run;
    // An empty block still counts as one line. Box height is 7 mm per line plus 10 mm of padding,
    // hence 17, and the cursor ends 6 mm below the box.
    run.draw({CodeBlock{""}});
    const auto boxes = run.writer.of("rect+stroke");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].a, 25, kNear);
    EXPECT_NEAR(boxes[0].b, 279, kNear);
    EXPECT_NEAR(boxes[0].c, 185, kNear);
    EXPECT_NEAR(boxes[0].d, 262, kNear);  // a 17 mm box
    const auto texts = run.writer.of("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "");
    EXPECT_NEAR(texts[0].a, 30, kNear);
    EXPECT_NEAR(texts[0].b, 270.8f, kNear);
    EXPECT_EQ(texts[0].c, 11.5f);
    EXPECT_NEAR(run.flow.cursor, 256, kNear);
  }
  {
    Layout run;
    // The carriage return is dropped and the final newline adds no third line. Baselines lie 7 mm
    // apart: 270.8, then 263.8.
    run.draw({CodeBlock{"a\r\nb\n"}});
    const auto texts = run.writer.of("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "a");
    EXPECT_EQ(texts[1].text, "b");
    EXPECT_NEAR(texts[1].b, 263.8f, kNear);
  }
  {
    Layout run;  // 35 lines fit a fresh page exactly as laid out
    run.draw({CodeBlock{lines_of(35)}});
    EXPECT_EQ(run.writer.pages, 0u);
    // 35 lines need 35 * 7 + 10 = 255 mm of the 261 available, ending at 24. One more line would
    // need 262.
    EXPECT_NEAR(run.writer.of("rect+stroke")[0].d, 24, kNear);
  }
  {
    Layout run(100.0f);  // a block that fits a fresh page moves there whole
    // 20 lines need 150 mm, more than the 82 left above the limit at a cursor of 100.
    run.draw({CodeBlock{lines_of(20)}});
    EXPECT_EQ(run.writer.pages, 1u);
    EXPECT_EQ(run.writer.of("rect+stroke").size(), 1u);
  }
  {
    Layout run;  // taller than a page: continued in a box of its own, never below the limit
    run.draw({CodeBlock{lines_of(80)}});
    const auto boxes = run.writer.of("rect+stroke");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(run.writer.pages, 2u);
    const auto texts = run.writer.of("text");
    ASSERT_EQ(texts.size(), 80u);
    EXPECT_EQ(texts[34].page, 0u);
    EXPECT_EQ(texts[35].page, 1u);
    EXPECT_EQ(texts[35].text, "line 35");
    EXPECT_NEAR(texts[35].b, 270.8f, kNear);
    EXPECT_EQ(texts[79].page, 2u);
    for (const Op& box : boxes) EXPECT_GE(box.d, 18.0f);
  }
  {
    Layout run;  // a line wider than the box wraps at its inner width
    run.draw({CodeBlock{std::string(200, 'x')}});
    const auto texts = run.writer.of("text");
    ASSERT_EQ(texts.size(), 3u);
    // Padding of 5 mm on both sides leaves 150 mm. At 11.5 pt a letter is 2.1096 mm wide, so 71
    // fit, and 200 letters become 71, 71 and 58.
    EXPECT_EQ(texts[0].text.size(), 71u);
    EXPECT_EQ(texts[2].text.size(), 58u);
    EXPECT_NEAR(run.writer.of("rect+stroke")[0].d, 279 - 31, kNear);
  }
}

TEST(PdfLayout, Images) {
  struct Case {
    uint32_t w, h;
    float percent;
    std::string align;
    std::string drawn;  // the log line's numbers
    size_t pages;
  };
  const float nan = std::nanf("");
  // The percentage applies to the 160 mm text width but never enlarges a picture beyond its size
  // at 96 dpi: 300 px is 79.38 mm, less than the 80 asked for. Percentages are held between 1 and
  // 100, and NaN counts as 100. An alignment that is not exactly "left" or "right" is centred. The
  // 800x2000 picture is reduced to the 261 mm page height, which narrows it to 104.40.
  const Case cases[] = {
      {1000, 500, 100, "center", "x=25.00, y=199.00, w=160.00, h=80.00", 0},
      {300, 300, 50, "center", "x=65.31, y=199.62, w=79.38, h=79.38", 0},
      {300, 300, 50, "right", "x=105.62, y=199.62, w=79.38, h=79.38", 0},
      {300, 300, 50, "Right", "x=65.31, y=199.62, w=79.38, h=79.38", 0},
      {300, 300, 50, "left", "x=25.00, y=199.62, w=79.38, h=79.38", 0},
      {800, 2000, 100, "center", "x=52.80, y=18.00, w=104.40, h=261.00", 1},
      {1000, 500, 0, "center", "x=104.20, y=278.20, w=1.60, h=0.80", 0},
      {1000, 500, nan, "left", "x=25.00, y=199.00, w=160.00, h=80.00", 0},
      {1000, 500, 150, "left", "x=25.00, y=199.00, w=160.00, h=80.00", 0},
  };
  for (const Case& c : cases) {
    Layout run;
    run.draw({Image{png_data_url(c.w, c.h), c.align, c.w, c.h, c.percent}});
    EXPECT_NE(run.log.find("drawing image at " + c.drawn + "\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.writer.pages, c.pages);
    const auto images = run.writer.of("image");
    ASSERT_EQ(images.size(), 1u);
    // At 25.4 dpi one pixel measures one millimetre, so scale times pixel width is the drawn
    // width: 0.16 * 1000 = 160.
    EXPECT_EQ(images[0].e, 25.4f);
    const float w = std::stof(c.drawn.substr(c.drawn.find("w=") + 2));
    EXPECT_NEAR(images[0].c * c.w, w, 0.01f);
    const float y = std::stof(c.drawn.substr(c.drawn.find("y=") + 2));
    EXPECT_NEAR(run.flow.cursor, y - 6, 0.01f);
  }
  Layout nan_run;
  nan_run.draw({Image{"missing.png", "center", 100, 100, nan}});
  EXPECT_EQ(nan_run.log,
            "[export_pdf_file] image found src=missing.png intrinsic=100x100 width_percent=NaN align=center\n"
            "[export_pdf_file] image skipped: No such file or directory (os error 2) (/nonexistent)\n");
  // A skipped image uses no space on the page, and drawing goes on without an error.
  EXPECT_EQ(nan_run.flow.cursor, 279.0f);
  EXPECT_TRUE(nan_run.writer.of("image").empty());

  Layout broken;
  broken.draw({Image{"data:image/png;base64,AAAA", "center", 100, 100, 100}});
  EXPECT_NE(broken.log.find("image skipped: The image format could not be read"), std::string::npos) << broken.log;
}

}  // namespace
}  // namespace vardik_lib::commands::export_
