/*
 * Turns a fragment of editor HTML into a complete HTML document and writes it to disk. Both
 * exports go through export_with, which first lets process_images_in_html embed the local images,
 * then has html_document wrap the result in a page with its style sheet, and last hands the text
 * to write_file_atomic. The two templates differ only in their style rules: the head, the closing
 * part and the rules for image width and alignment are shared. The style sheet is cut into pieces
 * that must be joined in a fixed order.
 */
#include "commands/export/html_export.h"

#include <filesystem>

#include "commands/export/image_inline.h"
#include "lib/atomic_file.h"

namespace vardik_lib::commands::export_ {
namespace {

// Ends inside an open style element, so only style rules may follow it until kHeadEnd closes that
// element.
constexpr std::string_view kHeadStart =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "    <meta charset=\"UTF-8\">\n"
    "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
    "    <title>Vardik Export</title>\n"
    "    <style>\n";

// Closes the style element opened by kHeadStart and opens the body; the matching end tags are
// appended by html_document.
constexpr std::string_view kHeadEnd =
    "    </style>\n"
    "</head>\n"
    "<body>\n";

// Used by both templates. An attribute selector outranks the plain img rule of either sheet, so
// these widths and side margins win wherever they stand. An image marked 50 and left takes half
// the width of its container and sits at the left edge. A percentage with no rule here sets no
// width, and an image without data-align stays centred by the plain img rule.
constexpr std::string_view kImageRules =
    "        img[data-width-percent=\"25\"] { width: 25%; }\n"
    "        img[data-width-percent=\"33\"] { width: 33%; }\n"
    "        img[data-width-percent=\"50\"] { width: 50%; }\n"
    "        img[data-width-percent=\"67\"] { width: 67%; }\n"
    "        img[data-width-percent=\"80\"] { width: 80%; }\n"
    "        img[data-width-percent=\"100\"] { width: 100%; }\n"
    "        img[data-align=\"left\"] { margin-left: 0; margin-right: auto; }\n"
    "        img[data-align=\"center\"] { margin-left: auto; margin-right: auto; }\n"
    "        img[data-align=\"right\"] { margin-left: auto; margin-right: 0; }\n";

// The width limit of 720px covers the content alone, since this sheet leaves box-sizing at its
// default; with 24px of padding on each side the body can grow to 768px. The pre code rule takes
// back the background and padding that the code rule gives to inline code, and being more specific
// it would do so in any order.
constexpr std::string_view kScreenRulesBeforeImages =
    "        body {\n"
    "            font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif;\n"
    "            max-width: 720px;\n"
    "            margin: 0 auto;\n"
    "            padding: 48px 24px 72px;\n"
    "            line-height: 1.8;\n"
    "            color: #2a2238;\n"
    "            background: #ffffff;\n"
    "        }\n"
    "        h1, h2, h3, h4, h5, h6 {\n"
    "            margin-top: 1.5em;\n"
    "            margin-bottom: 0.5em;\n"
    "            font-weight: 600;\n"
    "        }\n"
    "        h1 { font-size: 2em; }\n"
    "        h2 { font-size: 1.5em; }\n"
    "        h3 { font-size: 1.25em; }\n"
    "        code {\n"
    "            background: #f4f4f4;\n"
    "            padding: 2px 6px;\n"
    "            border-radius: 3px;\n"
    "            font-family: 'JetBrains Mono', 'Fira Code', Consolas, monospace;\n"
    "            font-size: 16px;\n"
    "        }\n"
    "        pre {\n"
    "            background: #f6f1fb;\n"
    "            color: #262033;\n"
    "            padding: 16px;\n"
    "            border: 1px solid #ddd3ea;\n"
    "            border-radius: 10px;\n"
    "            overflow-x: auto;\n"
    "            box-shadow: 0 8px 22px rgba(47, 32, 74, 0.12);\n"
    "        }\n"
    "        pre code {\n"
    "            background: none;\n"
    "            padding: 0;\n"
    "            color: inherit;\n"
    "            font-size: 16px;\n"
    "            white-space: pre-wrap;\n"
    "        }\n"
    "        blockquote {\n"
    "            border-left: 4px solid #4FC3F7;\n"
    "            margin: 1em 0;\n"
    "            padding-left: 1em;\n"
    "            color: #666;\n"
    "        }\n"
    "        table {\n"
    "            border-collapse: collapse;\n"
    "            width: 100%;\n"
    "            margin: 1em 0;\n"
    "        }\n"
    "        th, td {\n"
    "            border: 1px solid #ddd;\n"
    "            padding: 8px;\n"
    "            text-align: left;\n"
    "        }\n"
    "        th { background: #f4f4f4; }\n"
    "        img { max-width: 100%; height: auto; display: block; margin-left: auto; margin-right: auto; }\n";

// The print sheet has no rule for links, so only the screen document gives them this colour.
constexpr std::string_view kScreenRulesAfterImages =
    "        a { color: #4FC3F7; }\n"
    "        hr { border: none; border-top: 1px solid #eee; margin: 2em 0; }\n";

// The star rule clears the browser's own margins and padding, so each element that needs spacing
// must get it back from a later rule; h5 and h6 have none and stay without margins. A4 is 210mm
// wide and the page margins take 20mm on each side, which leaves 170mm; the body is limited to
// 160mm and centred, so 5mm remain free at either side. The page-break, orphans and widows
// settings keep headings with the text after them and blocks in one piece where possible.
constexpr std::string_view kPrintRulesBeforeImages =
    "        @page {\n"
    "            margin: 20mm;\n"
    "            size: A4;\n"
    "        }\n"
    "        * { margin: 0; padding: 0; box-sizing: border-box; }\n"
    "        body {\n"
    "            font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif;\n"
    "            font-size: 16px;\n"
    "            line-height: 1.8;\n"
    "            color: #2a2238;\n"
    "            padding: 18mm 0;\n"
    "            max-width: 160mm;\n"
    "            margin: 0 auto;\n"
    "            background: #ffffff;\n"
    "        }\n"
    "        h1 { font-size: 1.8em; margin: 0.5em 0; font-weight: 600; page-break-after: avoid; }\n"
    "        h2 { font-size: 1.4em; margin: 0.5em 0; font-weight: 600; page-break-after: avoid; }\n"
    "        h3 { font-size: 1.2em; margin: 0.5em 0; font-weight: 600; page-break-after: avoid; }\n"
    "        h4 { font-size: 1.1em; margin: 0.5em 0; font-weight: 600; page-break-after: avoid; }\n"
    "        p { margin: 0.5em 0; orphans: 3; widows: 3; }\n"
    "        code {\n"
    "            background: #f6f1fb;\n"
    "            padding: 2px 6px;\n"
    "            border-radius: 3px;\n"
    "            font-family: 'Consolas', 'Monaco', monospace;\n"
    "            font-size: 16px;\n"
    "        }\n"
    "        pre {\n"
    "            background: #f6f1fb;\n"
    "            color: #262033;\n"
    "            padding: 12px;\n"
    "            border: 1px solid #ddd3ea;\n"
    "            border-radius: 10px;\n"
    "            overflow-x: auto;\n"
    "            margin: 0.5em 0;\n"
    "            page-break-inside: avoid;\n"
    "            box-shadow: 0 8px 22px rgba(47, 32, 74, 0.12);\n"
    "        }\n"
    "        pre code {\n"
    "            background: none;\n"
    "            padding: 0;\n"
    "            color: inherit;\n"
    "            font-size: 16px;\n"
    "            white-space: pre-wrap;\n"
    "        }\n"
    "        blockquote {\n"
    "            border-left: 4px solid #4FC3F7;\n"
    "            margin: 0.5em 0;\n"
    "            padding-left: 1em;\n"
    "            color: #666;\n"
    "        }\n"
    "        img {\n"
    "            max-width: 100%;\n"
    "            height: auto;\n"
    "            display: block;\n"
    "            margin: 1.2em auto;\n"
    "            page-break-inside: avoid;\n"
    "        }\n";

// Lists get back the indent that the star rule removed, without which their markers would hang
// outside the text. The print block must come after the earlier body rule: both selectors weigh
// the same, so the later one wins and drops the 18mm padding that is meant for viewing on a
// screen. On paper a wide code block cannot be scrolled, hence the wrapping for pre.
constexpr std::string_view kPrintRulesAfterImages =
    "        ul, ol { margin: 0.5em 0; padding-left: 1.5em; }\n"
    "        li { margin: 0.25em 0; }\n"
    "        hr { border: none; border-top: 1px solid #eee; margin: 1em 0; page-break-after: avoid; }\n"
    "        table { border-collapse: collapse; width: 100%; margin: 0.5em 0; page-break-inside: avoid; }\n"
    "        th, td { border: 1px solid #ddd; padding: 6px; text-align: left; }\n"
    "        th { background: #f4f4f4; }\n"
    "        @media print {\n"
    "            body { padding: 0; }\n"
    "            pre { white-space: pre-wrap; }\n"
    "        }\n";

// Shared path of both exports; the template kind is the only thing in which they differ.
Status export_with(HtmlTemplate kind, std::string_view content, std::string_view workspace,
                   std::string_view export_path) {
  auto body = process_images_in_html(content, workspace);
  // A single image that cannot be read does not end up here, because its tag is left as it was. An
  // error means that the search pattern itself failed to compile or run, and then nothing is
  // written.
  if (!body) return fail(body.error());
  // Whole or not at all: a failed write leaves any earlier export in place.
  return write_file_atomic(std::filesystem::path(std::string(export_path)), html_document(kind, *body));
}

}  // namespace

// The body goes in without escaping, so it must already be HTML; plain text with a < in it would
// be read as markup.
std::string html_document(HtmlTemplate kind, std::string_view body) {
  std::string out;
  // The extra 6000 bytes are room for the template; a longer one would only cost another
  // allocation.
  out.reserve(body.size() + 6000);
  out.append(kHeadStart);
  if (kind == HtmlTemplate::Screen) {
    out.append(kScreenRulesBeforeImages).append(kImageRules).append(kScreenRulesAfterImages);
  } else {
    out.append(kPrintRulesBeforeImages).append(kImageRules).append(kPrintRulesAfterImages);
  }
  out.append(kHeadEnd);
  out.append(body);
  out.append("\n</body>\n</html>");
  return out;
}

Status export_html(std::string_view content, std::string_view workspace, std::string_view export_path) {
  return export_with(HtmlTemplate::Screen, content, workspace, export_path);
}

// Takes the workspace before the content, the other way round from export_html. Both are string
// views, so the compiler accepts them swapped.
Status export_pdf_to_file(std::string_view workspace, std::string_view content, std::string_view export_path) {
  return export_with(HtmlTemplate::Print, content, workspace, export_path);
}

}  // namespace vardik_lib::commands::export_
