#pragma once
// The two small text operations on editor HTML that block extraction and inline runs share.
#include <optional>
#include <string>
#include <string_view>

namespace vardik_lib::commands::export_ {

// Decodes &nbsp; (to a plain space), &amp;, &lt;, &gt;, &quot; and &#39; in one left-to-right
// pass; what a reference produces is never read again. Every other reference stays.
std::string decode_html_entities(std::string_view text);

// The quoted value of attribute `name` in one tag: found at a word boundary in any letter
// case, so "src" also matches the tail of "data-src" and the first occurrence wins.
// Entities decoded, white space trimmed. Unquoted and empty values are never found.
std::optional<std::string> extract_attr(std::string_view tag, std::string_view name);

}  // namespace vardik_lib::commands::export_
