#pragma once
// The native side's own split of a note: a front matter opened by "---" at the very start
// (behind a byte-order mark, if any) and closed by the next "---" anywhere after it (a substring, not a line), and the body
// after it without its leading LFs. The page parses notes by lines; this split only
// serves read_note and the lock test.
#include <string_view>

namespace vardik_lib::commands::file {

struct FrontMatterSplit {
  std::string_view frontmatter;  // between the two "---"; empty when the note has none
  std::string_view body;
};

FrontMatterSplit split_front_matter(std::string_view raw);

// True when a front-matter line, trimmed, begins "encrypted:" and the line holds "true".
bool front_matter_marks_locked(std::string_view frontmatter);

// Removes Unicode white space from the start (ASCII \t..\r and space, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
std::string_view trim_start_white_space(std::string_view text);

}  // namespace vardik_lib::commands::file
