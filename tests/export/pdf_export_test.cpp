// Real PDFs: read back with poppler's tools, and the logs of each run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/export/export_pdf.h"
#include "export/test_images.h"
#include "lib/atomic_file.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vardik_lib::commands::export_ {
namespace {

namespace fs = std::filesystem;

// Exports notes to PDF files and judges them by their text, fonts, page data, rendered pixels and
// debug logs. One helper sends the export through the command path; the other tests call
// export_pdf_file directly, so that they can choose the font candidates and the font log folder.
// The fixture supplies a workspace, and export_debug.log in it grows with each run. The tests need
// poppler's command-line tools and the font at this path.
const std::string kWqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Returns what the command printed to standard output. A command that cannot start gives an empty
// string, and the exit status is not looked at, so callers notice a failure by the text they miss.
std::string tool(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// Line wrapping and page breaks, which pdftotext writes as form feeds, depend on the layout.
// Dropping them lets a test compare the text alone.
std::string squeeze(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '\n' && c != '\f') out += c;
  }
  return out;
}

// Returns the first answer line, or an empty string when there was none.
std::string invoke_export(const std::string& cmd, const std::string& workspace, const std::string& content,
                          const std::string& target) {
  const nlohmann::json call = {{"cmd", cmd}, {"args", {{"workspacePath", workspace}, {"content", content}, {"exportPath", target}}}};
  const auto lines = test::invoke_lines(call.dump() + "\n");
  return lines.empty() ? "" : lines[0];
}

class PdfExport : public ::testing::Test {
 protected:
  // Creating images also creates the workspace above it, which has to exist for the export to
  // write its log there.
  void SetUp() override { fs::create_directories(ws / "images"); }
  std::string log() const { return test::read_file(ws / "export_debug.log"); }

  // Must stay before ws, which is initialised from it.
  test::TempDir dir;
  const fs::path ws = dir.path() / "ws";
};

TEST_F(PdfExport, ChineseNoteReadsBackThroughTheCommand) {
  test::write_file(ws / "images/pic.png", test::png_bytes(200, 100));
  // Five elements come from this text: heading, paragraph, list item, code block and image. With
  // the 60 paragraphs added below they make the 65 that the log reports.
  std::string body = "<h1>部署笔记 Deploy</h1><p>第一段 <mark data-color=\"#ff0\">重点</mark> text</p>"
                     "<ul><li><p>列表项</p></li></ul><pre class=\"code-block\"><code>kubectl get pods</code></pre>"
                     "<img src=\"images/pic.png\" data-align=\"left\">";
  for (int i = 0; i < 60; ++i) body += "<p>段落 " + std::to_string(i) + "</p>";
  const fs::path target = dir.path() / "note.pdf";
  EXPECT_EQ(invoke_export("export_pdf_file", ws.string(), body, target.string()), R"({"ok":true,"value":null})");

  // The final dash makes pdftotext print to standard output, where the helper can read it.
  const std::string text = squeeze(tool("pdftotext " + target.string() + " -"));
  // The dash before the list item is the marker that the export draws; the note itself has none.
  const std::string expected_start = "部署笔记Deploy第一段重点text-列表项kubectlgetpods段落0段落1";
  EXPECT_EQ(text.substr(0, expected_start.size()), expected_start);
  // The paragraphs are numbered from 0, so 59 is the last one. Finding it shows that the text goes
  // on to the end of the note.
  EXPECT_NE(text.find("段落59"), std::string::npos);

  const std::string info = tool("pdfinfo " + target.string());
  EXPECT_NE(info.find("Title:           Vardik Export"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;

  // One face, embedded as subsets (cairo keeps Latin glyphs in a subset of their own).
  const std::string fonts = tool("pdffonts " + target.string() + " | tail -n +3");
  std::istringstream rows(fonts);
  std::string row;
  int count = 0;
  while (std::getline(rows, row)) {
    ++count;
    EXPECT_NE(row.find("WenQuanYiMicroHei"), std::string::npos) << row;
    // The three answers are pdffonts' columns for embedded, subset and Unicode map. The last one
    // is what lets the text be read back.
    EXPECT_NE(row.find(" yes yes yes "), std::string::npos) << row;
  }
  // With no fonts listed the loop above would check nothing and pass.
  EXPECT_GE(count, 1);

  const std::string size = std::to_string(fs::file_size(target));
  // The length is counted in bytes, not characters. The first paragraph has 3 runs because the
  // mark splits it, and the list item has 2; heading and code block log no line. The drawn size is
  // in millimetres at 96 pixels per inch: 200 / 96 * 25.4 = 52.92, and half of that for the
  // height.
  EXPECT_EQ(log(), "\n[export_pdf_file] START content_len=" + std::to_string(body.size()) +
                       "\n"
                       "[export_pdf_file] parsed 65 elements\n"
                       "[export_pdf_file] rendering paragraph with 3 styled runs\n"
                       "[export_pdf_file] rendering paragraph with 2 styled runs\n"
                       "[export_pdf_file] image found src=images/pic.png intrinsic=200x100 width_percent=100 align=left\n"
                       "[export_pdf_file] drawing image at x=25.00, y=191.58, w=52.92, h=26.46\n" +
                       [] {
                         std::string lines;
                         for (int i = 0; i < 60; ++i) lines += "[export_pdf_file] rendering paragraph with 1 styled runs\n";
                         return lines;
                       }() +
                       "[export_pdf_file] creating file: " + target.string() + "\n[export_pdf_file] saving PDF...\n"
                       "[export_pdf_file] SUCCESS - exported " + size + " bytes to " + target.string() + "\n");
}

TEST_F(PdfExport, EmptyNoteIsOneWhitePage) {
  const fs::path target = dir.path() / "empty.pdf";
  test::write_file(target, "an older, longer file that the export replaces completely");
  // The font is named explicitly, so the result does not depend on which other fonts the machine
  // has.
  ASSERT_TRUE(export_pdf_file(ws.string(), "", target.string(), FontSearch{{kWqy}, false, ""}));
  EXPECT_NE(tool("pdfinfo " + target.string()).find("Pages:           1"), std::string::npos);
  EXPECT_EQ(test::read_file(target).substr(0, 5), "%PDF-");
  ASSERT_TRUE(export_pdf_file(ws.string(), "<p>二</p>", target.string(), FontSearch{{kWqy}, false, ""}));
  // Each run starts its log with a newline and the run before ended with one, so this pair occurs
  // only where a second run follows the first. If it were missing, rfind would return npos and
  // substr would throw.
  const std::string second = log().substr(log().rfind("\n\n[export_pdf_file] START"));
  // Ten bytes: three for the opening tag, three for the character in UTF-8 and four for the
  // closing tag.
  EXPECT_TRUE(second.starts_with("\n\n[export_pdf_file] START content_len=10\n[export_pdf_file] parsed 1 elements\n"));
  EXPECT_NE(second.find("SUCCESS - exported " + std::to_string(fs::file_size(target)) + " bytes"), std::string::npos);

  // Rendered: a white page with a little dark text near its top-left corner.
  tool("pdftoppm -r 50 -gray -f 1 -l 1 " + target.string() + " " + (dir.path() / "page").string());
  // pdftoppm adds the page number to the given name, which makes this page-1.pgm.
  std::istringstream pgm(test::read_file(dir.path() / "page-1.pgm"));
  std::string magic;
  size_t width = 0, height = 0, depth = 0;
  // The fourth header value is the largest gray level, not a number of bits.
  pgm >> magic >> width >> height >> depth;
  // One whitespace byte separates the header from the pixels. Left unread, it would shift every
  // pixel by one.
  pgm.get();
  // P5 is the binary form of the format. With up to 255 gray levels it holds one byte for each
  // pixel, as the buffer below assumes.
  ASSERT_EQ(magic, "P5");
  std::string pixels(width * height, '\0');
  pgm.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  size_t dark = 0, dark_top_left = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Without the cast, white (255) would be negative where char is signed and would count as
    // dark. The threshold also passes over the pale edges of smoothed glyphs.
    if (static_cast<unsigned char>(pixels[i]) >= 160) continue;
    ++dark;
    // Pixels are stored row by row: at a width of 400, index 805 is column 5 of row 2.
    if (i % width < width / 3 && i / width < height / 6) ++dark_top_left;
  }
  // Needed beside the next check, since a blank page would have equal counts of zero.
  EXPECT_GT(dark, 0u);
  EXPECT_EQ(dark, dark_top_left);
}

// Font messages go to font_debug.log in the folder given as the last FontSearch value, apart from
// the workspace log.
TEST_F(PdfExport, FontSearchLog) {
  const fs::path logs = dir.path() / "logs";
  fs::create_directories(logs);
  test::write_file(dir.path() / "not-a-font.ttf", std::string(200, 'g'));
  fs::create_directories(dir.path() / "folder.ttf");
  const std::string missing = (dir.path() / "missing.ttc").string();
  const std::string garbage = (dir.path() / "not-a-font.ttf").string();
  const std::string folder = (dir.path() / "folder.ttf").string();
  const fs::path target = dir.path() / "out.pdf";

  // The candidates are tried in order and each failure only moves on to the next: a missing file,
  // a folder, a file that is no font, then the real one. The expected log shows the same order.
  ASSERT_TRUE(export_pdf_file(ws.string(), "<p>x</p>", target.string(),
                              FontSearch{{missing, folder, garbage, kWqy}, false, logs.string()}));
  EXPECT_EQ(test::read_file(logs / "font_debug.log"),
            "[export_pdf_file] font not found: " + missing + "\n[export_pdf_file] font load failed " + folder +
                ": Is a directory (os error 21)\n[export_pdf_file] font load failed " + garbage +
                ": unknown file format\n[export_pdf_file] loaded font: " + kWqy + "\n");

  // The next comparison covers the whole file, so the lines of the first run have to go.
  fs::remove(logs / "font_debug.log");
  // With no usable candidate the export still succeeds, using Helvetica, and its text can be read
  // back.
  ASSERT_TRUE(export_pdf_file(ws.string(), "<p>Plain text</p>", target.string(), FontSearch{{missing}, false, logs.string()}));
  EXPECT_EQ(test::read_file(logs / "font_debug.log"),
            "[export_pdf_file] font not found: " + missing + "\n[export_pdf_file] using fallback Helvetica font\n");
  EXPECT_EQ(squeeze(tool("pdftotext " + target.string() + " -")), "Plaintext");

  // A missing log folder silently writes nothing.
  ASSERT_TRUE(export_pdf_file(ws.string(), "", target.string(), FontSearch{{missing}, false, (dir.path() / "no").string()}));
  // The export must not create the log folder itself.
  EXPECT_FALSE(fs::exists(dir.path() / "no"));
}

TEST_F(PdfExport, FailuresLeaveTheOldFile) {
  const FontSearch fonts{{kWqy}, false, ""};
  const fs::path missing_folder = dir.path() / "missing/out.pdf";
  auto result = export_pdf_file(ws.string(), "<p>x</p>", missing_folder.string(), fonts);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
  // The missing parent folder is reported, not created.
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
  EXPECT_TRUE(log().ends_with("[export_pdf_file] creating file: " + missing_folder.string() +
                              "\n[export_pdf_file] File::create error: No such file or directory (os error 2)\n"));

  const fs::path target = dir.path() / "kept.pdf";
  test::write_file(target, "OLD");
  // Makes a write fail on purpose; the last value, 28, is the system error that the result has to
  // report. The setting stays in force until it is cleared.
  set_write_faults(WriteFaults{0, 0, 1, 28});
  result = export_pdf_file(ws.string(), "<p>x</p>", target.string(), fonts);
  // Cleared before the assertions, because a failed ASSERT leaves the test at once and later
  // writes would still meet the fault.
  clear_write_faults();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No space left on device (os error 28)");
  // The old content survives a failed save.
  EXPECT_EQ(test::read_file(target), "OLD");
  // Only the old file and the workspace remain, so no temporary file was left beside the target.
  EXPECT_EQ(test::list_names(dir.path()), (std::vector<std::string>{"kept.pdf", "ws"}));
  EXPECT_TRUE(log().ends_with("[export_pdf_file] saving PDF...\n"
                              "[export_pdf_file] doc.save error: No space left on device (os error 28)\n"));

  // A missing workspace only means no log; the export itself goes on.
  const fs::path elsewhere = dir.path() / "elsewhere.pdf";
  EXPECT_TRUE(export_pdf_file((dir.path() / "gone").string(), "<p>x</p>", elsewhere.string(), fonts));
  EXPECT_TRUE(fs::exists(elsewhere));
  EXPECT_FALSE(fs::exists(dir.path() / "gone"));

  // The expected text contains a bracket followed by a quote, which would end a plain raw string
  // early, hence the x in its delimiter.
  EXPECT_EQ(invoke_export("export_pdf_file", ws.string(), "<p>x</p>", dir.path().string()),
            R"x({"ok":false,"error":"Is a directory (os error 21)"})x");
}

}  // namespace
}  // namespace vardik_lib::commands::export_
