#pragma once
// Styled runs of one text block of the editor HTML: stretches of text sharing one
// highlight, size and colour. Bold, italic and links are not kept: the PDF has one font.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardik_lib::commands::export_ {

struct Rgb {
  float r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct RunStyle {
  std::optional<Rgb> background;
  float font_size = 11.0f;
  Rgb color;
  bool operator==(const RunStyle&) const = default;
};

struct TextRun {
  std::string text;
  RunStyle style;
  bool operator==(const TextRun&) const = default;
};

// No highlight, 11 pt, black.
inline RunStyle base_run_style() { return RunStyle{}; }

// Appends to the last run when its style is equal, else starts a new run.
void push_text_run(std::vector<TextRun>& runs, std::string_view text, const RunStyle& style);

// #rgb, #rrggbb, rgb(r, g, b) with integers 0..255, and eight colour names.
std::optional<Rgb> parse_css_color(std::string_view value);

// Never fails; an empty list when no visible text is left.
std::vector<TextRun> parse_inline_runs(std::string_view html, const RunStyle& base);

}  // namespace vardik_lib::commands::export_
