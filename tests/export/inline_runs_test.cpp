// Styled runs, colours, attributes and character references of the editor HTML.
#include <gtest/gtest.h>

#include "commands/export/html_text.h"
#include "commands/export/inline_runs.h"

namespace vardik_lib::commands::export_ {
namespace {

// Feeds small HTML fragments, colour values and tags to the text helpers of the export and
// compares the results with tables. Runs are compared as whole vectors, so their text, order,
// number and style all count. The with_ helpers change one field of a default RunStyle, while
// unstyled rows use base_run_style(), so the tables hold only as long as those two agree in the
// other fields.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{1, 0, 0};
constexpr Rgb kBlue{0, 0, 1};

RunStyle with_color(Rgb color) {
  RunStyle style;
  style.color = color;
  return style;
}
// The size is in points, the unit in which the parser's results are expected.
RunStyle with_size(float size) {
  RunStyle style;
  style.font_size = size;
  return style;
}
RunStyle with_background(Rgb background) {
  RunStyle style;
  style.background = background;
  return style;
}

// Neighbouring pieces of equal style merge into one run, so strong, em, u and code together give a
// single "abcd". A new run starts only where colour, size or background changes.
TEST(InlineRuns, Fragments) {
  const RunStyle base = base_run_style();
  struct Case {
    std::string html;
    std::vector<TextRun> runs;
  };
  // Pixels become points at three quarters: 16px gives 12, and a number without a unit counts as
  // pixels. Sizes are held between 6 and 48, so 100px (75 points) gives 48 and -3px gives 6.
  // Blanks collapse within one piece of text but not across a tag, so "a <b> b</b>" keeps two.
  // References are decoded once: "&amp;lt;" becomes "&lt;". On a mark, data-color wins over the
  // style's background.
  const Case cases[] = {
      {"<p>Hello <b>World</b></p>", {{"Hello World", base}}},
      {"<blockquote style=\"color: blue\"><p>x</p></blockquote>", {{"x", with_color(kBlue)}}},
      {"<p style=\"color: blue\">x</p>", {{"x", base}}},
      {"<span style=\"color: #f00\">A</span>B", {{"A", with_color(kRed)}, {"B", base}}},
      {"a <b> b</b>", {{"a  b", base}}},
      {"a\n   b", {{"a\nb", base}}},
      {"a<br> b", {{"a\n b", base}}},
      {"a\t\r\n b", {{"a \nb", base}}},
      {"<br>x<br>", {{"x", base}}},
      {"", {}},
      {"   ", {}},
      {"<span></span>", {}},
      {"<br>", {}},
      {"a&nbsp;&nbsp;b", {{"a b", base}}},
      {"a &lt; b", {{"a < b", base}}},
      {"&amp;lt;b&amp;gt;", {{"&lt;b&gt;", base}}},
      {"&#60; &eacute;", {{"&#60; &eacute;", base}}},
      {"<span style=\"font-size: 16px\">x</span>", {{"x", with_size(12)}}},
      {"<span style=\"font-size: 16\">x</span>", {{"x", with_size(12)}}},
      {"<span style=\"font-size: 9pt\">x</span>", {{"x", with_size(9)}}},
      {"<span style=\"font-size: 100px\">x</span>", {{"x", with_size(48)}}},
      {"<span style=\"font-size: 4pt\">x</span>", {{"x", with_size(6)}}},
      {"<span style=\"font-size: -3px\">x</span>", {{"x", with_size(6)}}},
      {"<span style=\"font-size: 1.2em\">x</span>", {{"x", base}}},
      {"<span style=\"font-size: large\">x</span>", {{"x", base}}},
      {"<span style=\"font-size: \">x</span>", {{"x", base}}},
      {"<span style=\"font-size: nan\">x</span>", {{"x", base}}},
      {"<span style=\"color: red; color: blue\">x</span>", {{"x", with_color(kBlue)}}},
      {"<span style=\"COLOR : Red\">x</span>", {{"x", with_color(kRed)}}},
      {"<span style=\"color: red !important\">x</span>", {{"x", base}}},
      {"<span style=\"color: inherit\">x</span>", {{"x", base}}},
      {"<mark>x</mark>", {{"x", base}}},
      {"<mark data-color=\"#ff0\">x</mark>", {{"x", with_background({1, 1, 0})}}},
      {"<mark data-color=\"blue\" style=\"background-color: red; color: inherit\">x</mark>",
       {{"x", with_background(kBlue)}}},
      {"<span style=\"background: red url(x.png)\">x</span>", {{"x", base}}},
      {"</span>x", {{"x", base}}},
      {"<span style=\"color:red\">x", {{"x", with_color(kRed)}}},
      // The img tag opens a frame that the span's closing tag then removes.
      {"<span style=\"color:red\">a<img src=\"i.png\">b</span>c", {{"abc", with_color(kRed)}}},
      {"<span>a</span><span>b</span>", {{"ab", base}}},
      {"<strong>a</strong><em>b</em><u>c</u><code>d</code>", {{"abcd", base}}},
      // A quote inside the style value ends it: what follows has no effect.
      {"<span style=\"color: red; font-family: 'X'; color: blue\">x</span>", {{"x", with_color(kRed)}}},
      {"  <span style=\"color: red\"> a </span> ", {{"a", with_color(kRed)}}},
      {"a <unclosed b", {{"a unclosed b", base}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_inline_runs(c.html, base), c.runs) << c.html;
  }
}

// A value that is not understood gives nullopt instead of a default colour, so the caller can keep
// the style it already has.
TEST(InlineRuns, CssColors) {
  struct Case {
    std::string value;
    std::optional<Rgb> rgb;
  };
  // Three-digit colours double each digit: A becomes AA, which is 170, B gives 187 and C gives
  // 204. An rgb() part above 255 is refused, not clamped, and a fourth part is accepted without
  // effect. The name gray is exactly 0.5, while #808080 is 128/255, slightly more.
  const Case cases[] = {
      {"#ABC", Rgb{170 / 255.0f, 187 / 255.0f, 204 / 255.0f}},
      {"#808080", Rgb{128 / 255.0f, 128 / 255.0f, 128 / 255.0f}},
      {"#abcd", std::nullopt},
      {"#ggg", std::nullopt},
      {"rgb(255, 0, 0, 0.5)", kRed},
      {"rgb(300, 0, 0)", std::nullopt},
      {"rgb(100%, 0, 0)", std::nullopt},
      {"rgba(255, 0, 0, 1)", std::nullopt},
      {"RGB( 0 , 0 , 255 )", kBlue},
      {" Red ", kRed},
      {"gray", Rgb{0.5f, 0.5f, 0.5f}},
      {"green", Rgb{0, 0.5f, 0}},
      {"transparent", std::nullopt},
      {"", std::nullopt},
  };
  // Floats are compared exactly, so the table writes the same divisions by 255 instead of rounded
  // decimals.
  for (const Case& c : cases) {
    EXPECT_EQ(parse_css_color(c.value), c.rgb) << c.value;
  }
  EXPECT_EQ(parse_css_color("black"), kBlack);
}

// An absent, unquoted or empty attribute gives nullopt, while one holding only blanks gives an
// empty string because trimming comes after the match.
TEST(InlineRuns, AttributesAndReferences) {
  struct Case {
    std::string tag, name;
    std::optional<std::string> value;
  };
  // The name may match the end of a longer one and the first match counts, so data-src supplies
  // the value when it comes before src. Either kind of quote ends a value, which cuts "it's.png"
  // to "it".
  const Case cases[] = {
      {"<img src=\"a.png\">", "src", "a.png"},
      {"<IMG SRC='a.png'>", "src", "a.png"},
      {"<img src = \" a&amp;b.png \">", "src", "a&b.png"},
      {"<img src=a.png>", "src", std::nullopt},
      {"<img src=\"\">", "src", std::nullopt},
      {"<img src=\"   \">", "src", ""},
      {"<img data-src=\"first.png\" src=\"second.png\">", "src", "first.png"},
      {"<img src=\"it's.png\">", "src", "it"},
      {"<span style=\"color: red\">", "data-color", std::nullopt},
      {"<span data-x.y=\"1\">", "data-x.y", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extract_attr(c.tag, c.name), c.value) << c.tag;
  }
  // Reference names depend on case, so "&AMP;" stays as it is, and so does a lone ampersand.
  EXPECT_EQ(decode_html_entities("&nbsp;&amp;&lt;&gt;&quot;&#39;&AMP;&"), " &<>\"'&AMP;&");
}

}  // namespace
}  // namespace vardik_lib::commands::export_
