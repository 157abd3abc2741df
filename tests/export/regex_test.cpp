// The PCRE2 wrapper, including the subjects the exports meet: a 10 MB data-URL image.
#include <gtest/gtest.h>

#include "commands/export/html_elements.h"
#include "commands/export/image_inline.h"
#include "lib/regex.h"

namespace vardik_lib {
namespace {

// Exercises the regex wrapper on groups, case folding, empty matches, escaping and compile errors,
// then on ten-megabyte subjects. A search has two layers of result: the outer one fails when
// matching breaks down, the inner one is empty when nothing matched, so the tests check them in
// that order. The large subjects go through the HTML extraction and image inlining as well as
// through a pattern directly.
TEST(Regex, MatchesGroupsAndReplacements) {
  auto pattern = Regex::compile("(?i)<h([1-6])\\b[^>]*>(x)?");
  ASSERT_TRUE(pattern);
  auto found = pattern->find("..<H2 class=a>y");
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->begin(), 2u);
  EXPECT_EQ((*found)->group(1), "2");
  EXPECT_FALSE((*found)->has(2));

  auto caseless = Regex::compile("(?i)ÉTÉ");
  ASSERT_TRUE(caseless);
  // Folding É to é works only if the pattern and the subject are treated as UTF-8 characters, not
  // bytes.
  EXPECT_TRUE(*caseless->find("un été"));

  auto empty = Regex::compile("x*");
  ASSERT_TRUE(empty);
  // After an empty match the search must advance by a whole character. Stepping one byte would put
  // a dash inside the two-byte é.
  EXPECT_EQ(*empty->replace_all("aé", "-"), "-a-é-");

  auto literal = Regex::compile(Regex::escape("a.b*(c)[d]{2}\\e$^|?+"));
  ASSERT_TRUE(literal);
  EXPECT_EQ(*literal->replace_all("xa.b*(c)[d]{2}\\e$^|?+y aXb", "_"), "x_y aXb");

  auto broken = Regex::compile("(unclosed");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().find("missing closing parenthesis"), std::string::npos) << broken.error();
}

TEST(Regex, TenMegabyteDataUrlStillMatches) {
  const std::string data(10 * 1024 * 1024, 'A');
  const std::string html = "<p>before</p><img alt=\"x\" src=\"data:image/png;base64," + data +
                           "\" data-align=\"left\"><p>after</p>";
  auto elements = commands::export_::extract_html_elements(html, "/nonexistent");
  ASSERT_TRUE(elements) << elements.error();
  ASSERT_EQ(elements->size(), 3u);
  const auto& image = std::get<commands::export_::Image>((*elements)[1]);
  // The extra 22 bytes are the prefix "data:image/png;base64,".
  EXPECT_EQ(image.src.size(), data.size() + 22);
  EXPECT_EQ(image.align, "left");

  // The greedy attribute group walks back over the whole value to find src=.
  auto img = Regex::compile("<img([^>]*)src=\"([^\"]+)\"");
  ASSERT_TRUE(img);
  // With two src attributes the greedy group settles on the last one, so b.png is found, not
  // a.png.
  const std::string tag = "<img src=\"a.png\" title=\"" + data + "\" src=\"b.png\">";
  auto found = img->find(tag);
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->group(2), "b.png");
  // An image that is already a data URL passes through unchanged.
  EXPECT_EQ(*commands::export_::process_images_in_html(html, "/nonexistent"), html);
}

}  // namespace
}  // namespace vardik_lib
