/*
 * Turns one block of editor HTML into styled text runs. parse_inline_runs splits the input into
 * tags and text and keeps a stack of styles: a recognised opening tag pushes a copy of the top
 * style changed by its attributes, a closing tag pops, and text is decoded, folded and added in
 * the style on top. push_text_run merges neighbours of equal style, and trim_runs finally cuts the
 * white space at both ends of the whole block.
 */
#include "commands/export/inline_runs.h"

#include <algorithm>
#include <cmath>

#include "commands/export/html_text.h"
#include "commands/export/number_text.h"
#include "commands/export/text_chars.h"
#include "lib/regex.h"

namespace vardik_lib::commands::export_ {
namespace {

// Lower case of the token's start: enough for the prefix tests below, which are at most
// eight characters long, without lower-casing a whole (possibly huge) tag.
std::string lower_prefix(std::string_view token) {
  size_t at = 0;
  // Steps by whole code points, so the cut cannot fall inside a multi-byte character.
  for (int i = 0; i < 12 && at < token.size(); ++i) next_code_point(token, at);
  return lower_text(token.substr(0, at));
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return text.starts_with(p); });
}

// Folds white space within one text token; a line feed stays and swallows the blanks after it.
std::string fold_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const char32_t cp = next_code_point(text, at);
    // A run of blanks gives one space, even at the start of the token; the ends of the block are
    // left to trim_runs.
    if (cp != U'\n' && is_unicode_white_space(cp)) {
      if (!blank) out += ' ';
      blank = true;
    } else {
      out.append(text.substr(start, at - start));
      blank = cp == U'\n';
    }
  }
  return out;
}

// A bare number counts as px, and 1 px is 0.75 pt: "16px" and "16" both give 12 pt. The result is
// held to 6..48 pt, so "100px" (75 pt) becomes 48. Units such as em do not parse and give nullopt,
// which leaves the inherited size in place.
std::optional<float> font_size_points(std::string_view raw) {
  const std::string v = lower_text(trim_unicode_white_space(raw));
  std::optional<float> size;
  if (v.size() >= 2 && v.ends_with("px")) {
    if (auto n = parse_f32(trim_unicode_white_space(std::string_view(v).substr(0, v.size() - 2)))) size = *n * 0.75f;
  } else if (v.size() >= 2 && v.ends_with("pt")) {
    size = parse_f32(trim_unicode_white_space(std::string_view(v).substr(0, v.size() - 2)));
  } else if (auto n = parse_f32(v)) {
    size = *n * 0.75f;
  }
  // parse_f32 accepts the word nan, and clamp would let it through because comparisons with it are
  // false.
  if (!size || std::isnan(*size)) return std::nullopt;
  return std::clamp(*size, 6.0f, 48.0f);
}

// Later declarations override earlier ones, and a value that does not parse leaves the target as
// it was.
void apply_declarations(std::string_view style, RunStyle& target) {
  size_t start = 0;
  while (start <= style.size()) {
    const size_t semicolon = style.find(';', start);
    const std::string_view piece =
        style.substr(start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - start);
    // After the last piece start is size + 1, which ends the loop. A trailing semicolon gives one
    // more, empty piece, skipped for lack of a colon.
    start = semicolon == std::string_view::npos ? style.size() + 1 : semicolon + 1;
    const size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = lower_text(trim_unicode_white_space(piece.substr(0, colon)));
    const std::string_view value = trim_unicode_white_space(piece.substr(colon + 1));
    if (name == "color") {
      if (auto rgb = parse_css_color(value)) target.color = *rgb;
    } else if (name == "background" || name == "background-color") {
      if (auto rgb = parse_css_color(value)) target.background = *rgb;
    } else if (name == "font-size") {
      if (auto size = font_size_points(value)) target.font_size = *size;
    }
  }
}

RunStyle open_frame(std::string_view token, std::string_view lowered, const RunStyle& top) {
  RunStyle frame = top;
  if (auto style = extract_attr(token, "style")) apply_declarations(*style, frame);
  // Comes after the style attribute, so the mark's own colour wins over a background set there.
  // Without a readable colour the frame keeps the background it has.
  if (lowered.starts_with("<mark")) {
    auto colour = extract_attr(token, "data-color");
    if (!colour) colour = extract_attr(token, "color");
    if (colour) {
      if (auto rgb = parse_css_color(*colour)) frame.background = *rgb;
    }
  }
  return frame;
}

// Keeps the characters from the first to the last that is not white space, in their styles.
std::vector<TextRun> trim_runs(const std::vector<TextRun>& runs) {
  // Locate the first and last visible character as (run, byte offset) positions.
  const auto npos = std::string::npos;
  // npos in first_run means nothing visible was seen yet. last_end lies just behind the last
  // visible character and serves as an exclusive end.
  size_t first_run = npos, first_at = 0, last_run = npos, last_end = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::string& text = runs[r].text;
    for (size_t at = 0; at < text.size();) {
      const size_t start = at;
      if (!is_unicode_white_space(next_code_point(text, at))) {
        if (first_run == npos) { first_run = r; first_at = start; }
        last_run = r;
        last_end = at;
      }
    }
  }
  std::vector<TextRun> out;
  if (first_run == npos) return out;
  for (size_t r = first_run; r <= last_run; ++r) {
    std::string_view text = runs[r].text;
    const size_t from = r == first_run ? first_at : 0;
    const size_t to = r == last_run ? last_end : text.size();
    if (to > from) push_text_run(out, text.substr(from, to - from), runs[r].style);
  }
  return out;
}

}  // namespace

void push_text_run(std::vector<TextRun>& runs, std::string_view text, const RunStyle& style) {
  if (!runs.empty() && runs.back().style == style) {
    runs.back().text.append(text);
  } else {
    runs.push_back(TextRun{std::string(text), style});
  }
}

std::vector<TextRun> parse_inline_runs(std::string_view html, const RunStyle& base) {
  static const auto tokens = Regex::compile("(?is)<[^>]+>|[^<]+");
  std::vector<TextRun> runs;
  if (!tokens) return runs;
  auto matches = tokens->find_all(html);
  if (!matches) return runs;

  // The base style stays at the bottom, since pops stop at size 1, so back() is valid even with
  // surplus closing tags.
  std::vector<RunStyle> stack{base};
  for (const RegexMatch& match : *matches) {
    const std::string_view token = match.text();
    if (token.front() != '<') {
      // Entities are decoded only after the split into tokens, so a decoded less-than sign stays
      // text and cannot open a tag.
      const std::string folded = fold_white_space(decode_html_entities(token));
      if (!folded.empty()) push_text_run(runs, folded, stack.back());
      continue;
    }
    const std::string lowered = lower_prefix(token);
    // The br test must come before the opening tags: "<br" also starts with "<b" and would push a
    // style there instead of adding a line feed.
    if (starts_with_any(lowered, {"</span", "</strong", "</b", "</em", "</i", "</mark"})) {
      if (stack.size() > 1) stack.pop_back();
    } else if (lowered.starts_with("<br")) {
      push_text_run(runs, "\n", stack.back());
    } else if (starts_with_any(lowered, {"<span", "<strong", "<b", "<em", "<i", "<mark"})) {
      stack.push_back(open_frame(token, lowered, stack.back()));
    }
  }
  return trim_runs(runs);
}

}  // namespace vardik_lib::commands::export_
