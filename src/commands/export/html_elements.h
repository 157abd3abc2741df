#pragma once
// The blocks of a note for the PDF: found by a pattern scan of the editor HTML, not a parser.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/export/inline_runs.h"
#include "lib/result.h"

namespace vardik_lib::commands::export_ {

struct Paragraph {
  std::vector<TextRun> runs;
};
struct Heading {
  std::vector<TextRun> runs;
  unsigned level = 1;
};
struct CodeBlock {
  std::string text;
};
struct Image {
  std::string src;
  std::string align;
  uint32_t width = 100;
  uint32_t height = 100;
  float width_percent = 100.0f;
};

using HtmlElement = std::variant<Paragraph, Heading, CodeBlock, Image>;

// Paragraphs (p, li with a "- " run first, blockquote), headings, code blocks and images in
// document order; when no block yields anything, the content is read as plain text lines.
Result<std::vector<HtmlElement>> extract_html_elements(std::string_view content, std::string_view workspace);

}  // namespace vardik_lib::commands::export_
