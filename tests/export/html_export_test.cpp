// The screen and print HTML exports through the command path.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/export/html_export.h"
#include "lib/base64.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vardik_lib::commands::export_ {
namespace {

namespace fs = std::filesystem;

// Runs HTML exports and compares the files they write with the full expected text. The call helper
// sends one JSON command line to the program under test and returns its first answer line, while
// lines_of splits a written document so that rows can be checked by index. The template and error
// tests go through that command path, and the empty-content test calls export_html directly. Each
// test writes into a temporary folder of its own.
std::string call(const std::string& cmd, const std::string& workspace, const std::string& content,
                 const std::string& target) {
  const nlohmann::json line = {
      {"cmd", cmd}, {"args", {{"workspacePath", workspace}, {"content", content}, {"exportPath", target}}}};
  const auto lines = test::invoke_lines(line.dump() + "\n");
  // A run that printed nothing gives an empty string, which fails the caller's comparison instead
  // of reading past an empty vector.
  return lines.empty() ? "" : lines[0];
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // The last line counts even without a newline after it, so the closing html tag is part of the
  // sizes checked below.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(HtmlExport, BothTemplatesWithInlinedImages) {
  test::TempDir dir;
  const fs::path ws = dir.path() / "ws";
  // The bytes start like a GIF but the name ends in .png. The expected URL says image/png, which
  // shows that the type comes from the name.
  test::write_file(ws / "images/cat.png", "GIF89aCATBYTES");
  const std::string content =
      "<p>Hi <strong>there</strong></p><img src=\"images/cat.png\" data-align=\"left\">"
      "<img src=\"images/missing.png\"><script>alert(1)</script><div>";
  // Only the readable source changes. The missing image and the unclosed div must come back byte
  // for byte.
  const std::string inlined = "<p>Hi <strong>there</strong></p><img src=\"data:image/png;base64," +
                              base64::encode("GIF89aCATBYTES") +
                              "\" data-align=\"left\"><img src=\"images/missing.png\"><script>alert(1)</script><div>";
  const fs::path screen = dir.path() / "note.html", print = dir.path() / "note-print";
  EXPECT_EQ(call("export_html", ws.string(), content, screen.string()), R"({"ok":true,"value":null})");
  EXPECT_EQ(call("export_pdf_to_file", ws.string(), content, print.string()), R"({"ok":true,"value":null})");

  for (const fs::path& path : {screen, print}) {
    const std::string document = test::read_file(path);
    EXPECT_TRUE(document.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n    <meta charset=\"UTF-8\">\n"));
    EXPECT_TRUE(document.ends_with("<body>\n" + inlined + "\n</body>\n</html>")) << path;
    EXPECT_NE(document.find("    <title>Vardik Export</title>\n"), std::string::npos);
  }
  const auto screen_lines = lines_of(test::read_file(screen)), print_lines = lines_of(test::read_file(print));
  // Seven head lines fill indexes 0 to 6, so index 7 is the first style rule in both templates.
  EXPECT_EQ(screen_lines[7], "        body {");
  EXPECT_EQ(screen_lines[8],
            "            font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif;");
  EXPECT_NE(std::find(screen_lines.begin(), screen_lines.end(), "        a { color: #4FC3F7; }"), screen_lines.end());
  EXPECT_EQ(print_lines[7], "        @page {");
  EXPECT_EQ(print_lines[11], "        * { margin: 0; padding: 0; box-sizing: border-box; }");
  // Of the 90 print lines these are indexes 80, 81 and 82. Index 83 closes the media block, and
  // the last six lines are the head's end, the body and the end tags.
  const std::vector<std::string> print_tail(print_lines.end() - 10, print_lines.end() - 7);
  EXPECT_EQ(print_tail, (std::vector<std::string>{"        @media print {", "            body { padding: 0; }",
                                                   "            pre { white-space: pre-wrap; }"}));
  // Seven head lines, the rules (69 and 77 lines), three more head lines, the body and its two end tags.
  EXPECT_EQ(screen_lines.size(), 7u + 69 + 3 + 1 + 2);
  // The content holds no newline, so it counts as one line: 7 + 77 + 3 + 1 + 2 = 90.
  EXPECT_EQ(print_lines.size(), 7u + 77 + 3 + 1 + 2);
}

TEST(HtmlExport, EmptyContentAndTheWholeFileIsReplaced) {
  test::TempDir dir;
  const fs::path target = dir.path() / "out.html";
  // If the export wrote over the old bytes without cutting the file, the rest of this filler would
  // follow the new end tag and break both comparisons.
  test::write_file(target, std::string(100000, 'x'));
  ASSERT_TRUE(export_html("", dir.path().string(), target.string()));
  const std::string document = test::read_file(target);
  EXPECT_TRUE(document.ends_with("</head>\n<body>\n\n</body>\n</html>"));
  // Pins the written file to html_document's result, with nothing added on the way to disk.
  EXPECT_EQ(document, html_document(HtmlTemplate::Screen, ""));
}

TEST(HtmlExport, WriteErrorsAnswerTheSystemText) {
  test::TempDir dir;
  struct Case {
    std::string cmd, target, error;
  };
  // Two ways for a write to fail: the parent folder does not exist (error 2), or the target is
  // itself a folder (error 21).
  const Case cases[] = {
      {"export_html", (dir.path() / "missing/out.html").string(), "No such file or directory (os error 2)"},
      {"export_pdf_to_file", (dir.path() / "missing/out.html").string(), "No such file or directory (os error 2)"},
      {"export_html", dir.path().string(), "Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.cmd, dir.path().string(), "<p>x</p>", c.target),
              "{\"ok\":false,\"error\":\"" + c.error + "\"}");
  }
  // A failed export must neither create the missing parent folder nor leave a partial file behind.
  EXPECT_EQ(test::list_names(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace vardik_lib::commands::export_
