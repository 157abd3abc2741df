/*
 * Turns the editor's HTML into a flat list of elements for the PDF layout. extract_html_elements
 * finds the blocks with one regex, in document order, and builds an Image, Heading, CodeBlock or
 * Paragraph from each by its opening tag. Images also get their pixel size from the file or data
 * URL. When no block gives an element, the whole content is read as plain text, one paragraph a
 * line.
 */
#include "commands/export/html_elements.h"

#include "commands/export/html_text.h"
#include "commands/export/image_source.h"
#include "commands/export/number_text.h"
#include "commands/export/text_chars.h"
#include "lib/image_codec/image_codec.h"
#include "lib/regex.h"

namespace vardik_lib::commands::export_ {
namespace {

// Each pattern keeps its compile error: a failed blocks pattern ends the extraction, while the
// helpers do without theirs.
struct Patterns {
  // The lazy .*? stops at the first closing tag, and \b keeps the p branch from matching a pre
  // tag.
  Result<Regex> blocks = Regex::compile(
      "(?is)<img\\b[^>]*>|<h([1-6])\\b[^>]*>.*?</h[1-6]>|<p\\b[^>]*>.*?</p>|<li\\b[^>]*>.*?</li>|"
      "<pre\\b[^>]*>.*?</pre>|<blockquote\\b[^>]*>.*?</blockquote>");
  Result<Regex> line_break = Regex::compile("(?i)<br\\s*/?>");
  Result<Regex> code_tags = Regex::compile("(?is)</?(pre|code)\\b[^>]*>");
  Result<Regex> any_tag = Regex::compile("(?is)<[^>]+>");
  Result<Regex> any_tag_plain = Regex::compile("<[^>]+>");
  Result<Regex> style_width = Regex::compile("(?i)width\\s*:\\s*([0-9.]+)\\s*%");
};

const Patterns& patterns() {
  static const Patterns compiled;
  return compiled;
}

// prefix must be given in lower case, as just the text is folded.
bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string replace_or_keep(const Result<Regex>& pattern, std::string_view text, std::string_view with) {
  if (!pattern) return std::string(text);
  auto replaced = pattern->replace_all(text, with);
  return replaced ? std::move(*replaced) : std::string(text);
}

std::string code_text(std::string_view block) {
  const Patterns& p = patterns();
  std::string text = replace_or_keep(p.line_break, block, "\n");
  text = replace_or_keep(p.code_tags, text, "");
  text = replace_or_keep(p.any_tag, text, "");
  // Decoded after the tags are gone, so that an escaped tag in the code survives as text instead
  // of being removed as a tag.
  text = decode_html_entities(text);
  // Just the outer line feeds go; the first line's indentation stays.
  const size_t first = text.find_first_not_of('\n');
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of('\n');
  return text.substr(first, last - first + 1);
}

// The first readable value wins: data-width-percent, then a percentage width in style, then 100. A
// style of width: 300px has no percent and gives 100.
float width_percent_of(std::string_view tag) {
  if (auto attr = extract_attr(tag, "data-width-percent")) {
    if (auto value = parse_f32(*attr)) return *value;
  }
  if (auto style = extract_attr(tag, "style")) {
    const Patterns& p = patterns();
    if (p.style_width) {
      auto found = p.style_width->find(*style);
      if (found && *found) {
        if (auto value = parse_f32((*found)->group(1))) return *value;
      }
    }
  }
  return 100.0f;
}

// The picture's size in pixels, or nothing; the format always comes from the content, so
// a file whose extension names the wrong format still gets its true proportions.
std::optional<image_codec::ImageSize> pixel_size(const std::string& src, std::string_view workspace) {
  Result<std::string> bytes = src.starts_with("data:") ? load_image_bytes(src, workspace) : [&]() -> Result<std::string> {
    auto file = resolve_image_file(src, workspace);
    if (!file) return fail(file.error());
    return read_contained(*file);
  }();
  // No size is no failure: image_element keeps the picture and leaves width and height at their
  // defaults.
  if (!bytes) return std::nullopt;
  auto size = image_codec::read_image_size(*bytes);
  if (!size) return std::nullopt;
  return *size;
}

std::optional<Image> image_element(std::string_view tag, std::string_view workspace) {
  auto src = extract_attr(tag, "src");
  if (!src) return std::nullopt;
  Image image;
  image.src = *src;
  image.width_percent = width_percent_of(tag);
  image.align = extract_attr(tag, "data-align").value_or("center");
  if (auto size = pixel_size(image.src, workspace)) {
    image.width = size->width;
    image.height = size->height;
  }
  return image;
}

std::vector<HtmlElement> plain_text_paragraphs(std::string_view content) {
  const Patterns& p = patterns();
  std::string text = replace_or_keep(p.line_break, content, "\n");
  // A space in place of a tag keeps words apart that just the tag separated.
  text = replace_or_keep(p.any_tag_plain, text, " ");
  text = decode_html_entities(text);
  std::vector<HtmlElement> elements;
  size_t start = 0;
  // start may equal the size for an empty last line; start = end + 1 then passes it and ends the
  // loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    start = end + 1;
    std::string folded;
    bool blank = false;
    for (size_t at = 0; at < line.size();) {
      const size_t from = at;
      // next_code_point moves at past the character, so from to at are its bytes; a run of white
      // space folds into one space.
      if (is_unicode_white_space(next_code_point(line, at))) {
        if (!blank) folded += ' ';
        blank = true;
      } else {
        folded.append(line.substr(from, at - from));
        blank = false;
      }
    }
    const std::string_view trimmed = trim_unicode_white_space(folded);
    if (!trimmed.empty()) elements.push_back(Paragraph{{TextRun{std::string(trimmed), base_run_style()}}});
  }
  return elements;
}

}  // namespace

Result<std::vector<HtmlElement>> extract_html_elements(std::string_view content, std::string_view workspace) {
  const Patterns& p = patterns();
  if (!p.blocks) return fail(p.blocks.error());
  auto matches = p.blocks->find_all(content);
  if (!matches) return fail(matches.error());

  std::vector<HtmlElement> elements;
  for (const RegexMatch& match : *matches) {
    const std::string_view block = match.text();
    if (starts_with_ascii_nocase(block, "<img")) {
      if (auto image = image_element(block, workspace)) elements.push_back(std::move(*image));
    } else if (starts_with_ascii_nocase(block, "<h")) {
      auto runs = parse_inline_runs(block, base_run_style());
      // Group 1 is the digit of the opening tag, set here because just heading matches reach this
      // branch.
      if (!runs.empty()) elements.push_back(Heading{std::move(runs), static_cast<unsigned>(match.group(1)[0] - '0')});
    } else if (starts_with_ascii_nocase(block, "<pre")) {
      elements.push_back(CodeBlock{code_text(block)});
    } else {
      auto runs = parse_inline_runs(block, base_run_style());
      if (runs.empty()) continue;
      // The dash is a run of its own, so it keeps the base style when the item starts in bold.
      if (starts_with_ascii_nocase(block, "<li")) runs.insert(runs.begin(), TextRun{"- ", base_run_style()});
      elements.push_back(Paragraph{std::move(runs)});
    }
  }
  if (elements.empty()) return plain_text_paragraphs(content);
  return elements;
}

}  // namespace vardik_lib::commands::export_
