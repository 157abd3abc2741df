#pragma once
// How the encryption commands split a note: a byte-order mark apart, a front matter opened
// by "---" at the very start and closed by the next "---" anywhere after it (a substring match, not a line
// match), and the body after it without its leading line feeds.
#include <string>
#include <string_view>
#include <vector>

namespace vardik_lib::commands::crypto {

struct FrontMatterSplit {
  std::string mark;         // the byte-order mark the note starts with, written first again
  std::string frontmatter;  // between the delimiters; empty when the note has none
  std::string body;
  std::string block;        // "---" + frontmatter + "---"; empty when the note has none
};

FrontMatterSplit parse_frontmatter(std::string_view text);

// Lines split at LF, one CR dropped from each end, no empty last line after a final LF.
std::vector<std::string_view> block_lines(std::string_view block);

// A front-matter line's key: the text before its first ":" (the whole line without
// one), trimmed.
std::string_view line_key(std::string_view line);

// The nine keys a locked note's meta lines use (exact, case-sensitive).
bool is_meta_key(std::string_view key);

}  // namespace vardik_lib::commands::crypto
