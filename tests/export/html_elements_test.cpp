// Blocks of the editor HTML as the PDF export reads them.
#include <gtest/gtest.h>

#include "commands/export/html_elements.h"
#include "commands/export/number_text.h"
#include "lib/base64.h"
#include "export/test_images.h"
#include "support/temp_dir.h"

namespace vardik_lib::commands::export_ {
namespace {

// One line per block: P[run|run], H2[..], C[text], I[src align WxH percent].
std::string summary(const std::vector<HtmlElement>& elements) {
  std::string out;
  for (const HtmlElement& element : elements) {
    if (!out.empty()) out += ' ';
    // The bar makes the borders between runs visible: a list item gives "- |one", because its dash
    // is a run of its own.
    const auto runs = [](const std::vector<TextRun>& list) {
      std::string joined;
      for (size_t i = 0; i < list.size(); ++i) joined += (i ? "|" : "") + list[i].text;
      return joined;
    };
    if (auto* p = std::get_if<Paragraph>(&element)) out += "P[" + runs(p->runs) + "]";
    if (auto* h = std::get_if<Heading>(&element)) out += "H" + std::to_string(h->level) + "[" + runs(h->runs) + "]";
    if (auto* c = std::get_if<CodeBlock>(&element)) out += "C[" + c->text + "]";
    if (auto* i = std::get_if<Image>(&element)) {
      out += "I[" + i->src + " " + i->align + " " + std::to_string(i->width) + "x" + std::to_string(i->height) + " " +
             shortest_f32(i->width_percent) + "]";
    }
  }
  return out;
}

// The default workspace does not exist, so image files cannot be found and their size falls back
// to 100x100.
std::string blocks(const std::string& html, const std::string& workspace = "/nonexistent-workspace") {
  auto elements = extract_html_elements(html, workspace);
  // The error text is evaluated only when the check fails. A failure is recorded here, so the
  // empty string returned afterwards cannot hide it, even where "" is the expected summary.
  EXPECT_TRUE(elements) << elements.error();
  return elements ? summary(*elements) : "";
}

TEST(HtmlElements, Blocks) {
  struct Case {
    std::string html, expected;
  };
  // Text outside a block is dropped once the content has a block, so "loose" disappears; only
  // content without any block is read as plain lines. Entities are decoded once: "&amp;lt;"
  // becomes "&lt;" and not "<". In code blocks the line breaks at both ends go, but the
  // indentation of the first line stays. A width attribute that is not a number gives way to the
  // width in the style, here 30.
  const Case cases[] = {
      {"<p></p>", ""},
      {"<p><br></p>", ""},
      {"<p>  </p>", ""},
      {"<p>a</p>loose<div>div text</div>", "P[a]"},
      {"<p>text <img src=\"x.png\"></p>", "P[text]"},
      {"<div><img src=\"x.png\"></div>", "I[x.png center 100x100 100]"},
      {"<ul><li><p>one</p></li><li><p>two</p></li></ul>", "P[- |one] P[- |two]"},
      {"<ol><li><p>first</p></li><li><p></p></li></ol>", "P[- |first]"},
      {"<ul data-type=\"taskList\"><li data-type=\"taskItem\" data-checked=\"true\"><label><input type=\"checkbox\" "
       "checked=\"checked\"><span></span></label><div><p>done</p></div></li></ul>",
       "P[- |done]"},
      {"<ul><li><p>outer</p><ul><li><p>inner</p></li></ul></li></ul>", "P[- |outerinner]"},
      {"<blockquote><p>a</p><p>b</p></blockquote>", "P[ab]"},
      {"<H2 class=\"t\">Title</H3>", "H2[Title]"},
      {"<h1></h1>", ""},
      {"<h6>six</h6><hr><h3 style=\"text-align: center\">three</h3>", "H6[six] H3[three]"},
      {"<link rel=\"x\"><li>item</li>", "P[- |item]"},
      {"<pre class=\"code-block\"><code>a &amp;&amp; b<br>&lt;div&gt;</code></pre>", "C[a && b\n<div>]"},
      {"<pre><code class=\"language-sh\">\n  indented\n\n</code></pre>", "C[  indented]"},
      {"<pre><code>&amp;lt; <span>x</span><br class=\"c\">y</code></pre>", "C[&lt; xy]"},
      {"<pre></pre>", "C[]"},
      {"<p>x<pre>inside</pre></p>", "P[xinside]"},
      {"<img src=\"a.png\" data-width-percent=\"50\">", "I[a.png center 100x100 50]"},
      {"<img src=\"a.png\" data-width-percent=\"abc\" style=\"width: 30%;\">", "I[a.png center 100x100 30]"},
      {"<img src=\"a.png\" style=\"max-width: 100%; width: 50%;\">", "I[a.png center 100x100 100]"},
      {"<img src=\"a.png\" data-align=\"RIGHT\">", "I[a.png RIGHT 100x100 100]"},
      {"<img src=\"it's.png\">", "I[it center 100x100 100]"},
      {"<img src=\"\"><p>after</p>", "P[after]"},
      {"<img data-src=\"a.png\" src=\"b.png\">", "I[a.png center 100x100 100]"},
      {"<img src=\"data:image/png;base64,@@@\">", "I[data:image/png;base64,@@@ center 100x100 100]"},
      // Nothing that forms a block: the whole content is read as plain text lines.
      {"line one<br>line     two", "P[line one] P[line two]"},
      {"word\n\nother", "P[word] P[other]"},
      {"<div>a &amp; b</div>", "P[a & b]"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blocks(c.html), c.expected) << c.html;
  }
}

TEST(HtmlElements, ImageSizesComeFromTheContent) {
  test::TempDir dir;
  const std::string ws = dir.path().string();
  test::write_file(dir.path() / "images/wide.png", test::png_bytes(300, 200));
  // PNG bytes under a .jpg name: the size 40x10 can be found only if the content decides the
  // format and not the extension.
  test::write_file(dir.path() / "images/mislabelled.jpg", test::png_bytes(40, 10));
  test::write_file(dir.path() / "images/pic.webp", test::webp_bytes(30, 60));
  // Declares 20000 x 20000 = 400,000,000 pixels in a header without image data behind it.
  test::write_file(dir.path() / "images/huge.png", test::png_header_only(20000, 20000));
  test::write_file(dir.path() / "images/noext", test::png_bytes(7, 9));
  // This file exists and is 50x50, so a lookup that climbed out of images and reached it would
  // show that size instead of the fallback.
  test::write_file(dir.path() / "outside.png", test::png_bytes(50, 50));
  // The image travels inside the src itself, so its size has to be found without the workspace.
  const std::string data_url = "data:image/png;base64," + base64::encode(test::png_bytes(3, 2));
  struct Case {
    std::string src, size;
  };
  // A bare name such as "pic.webp" is looked up in the images folder, while "images/wide.png"
  // names the folder itself. Whatever cannot be found or is refused gets 100x100 and still yields
  // an image block.
  const Case cases[] = {
      {"images/wide.png", "300x200"},
      {"mislabelled.jpg", "40x10"},
      {"pic.webp", "30x60"},
      {"huge.png", "100x100"},  // a declared 400 megapixels is not believed
      {"noext", "7x9"},
      {"missing.png", "100x100"},
      {"images/../../outside.png", "100x100"},
      {data_url, "3x2"},
  };
  for (const Case& c : cases) {
    // The src must come back as written in the HTML, not as the path it was resolved to. Alignment
    // and percentage are the defaults, since the tag sets neither.
    EXPECT_EQ(blocks("<img src=\"" + c.src + "\">", ws), "I[" + c.src + " center " + c.size + " 100]") << c.src;
  }
}

}  // namespace
}  // namespace vardik_lib::commands::export_
