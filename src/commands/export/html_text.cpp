/*
 * Decodes a small set of character references and reads single attributes out of a tag by regular
 * expression. extract_attr passes the value it finds through decode_html_entities, so its callers
 * get plain text.
 */
#include "commands/export/html_text.h"

#include <map>

#include "commands/export/text_chars.h"
#include "lib/regex.h"

namespace vardik_lib::commands::export_ {

std::string decode_html_entities(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kReferences[] = {
      {"&nbsp;", ' '}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''},
  };
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  // Reading resumes behind each decoded reference, so "&amp;lt;" becomes "&lt;" and not "<".
  while (at < text.size()) {
    const size_t amp = text.find('&', at);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(at, amp - at));
    bool decoded = false;
    for (const auto& [reference, character] : kReferences) {
      if (text.substr(amp, reference.size()) == reference) {
        out += character;
        at = amp + reference.size();
        decoded = true;
        break;
      }
    }
    // An unknown reference gives up only its ampersand, so "&&lt;" still yields "&<".
    if (!decoded) {
      out += '&';
      at = amp + 1;
    }
  }
  out.append(text.substr(at));
  return out;
}

std::optional<std::string> extract_attr(std::string_view tag, std::string_view name) {
  // A handful of names is asked for; each pattern is compiled once per thread.
  thread_local std::map<std::string, std::optional<Regex>, std::less<>> patterns;
  auto it = patterns.find(name);
  if (it == patterns.end()) {
    auto compiled = Regex::compile("(?i)\\b" + Regex::escape(name) + "\\s*=\\s*[\"']([^\"']+)[\"']");
    // A pattern that fails to compile is stored as empty, so later calls return at once without
    // compiling it again.
    std::optional<Regex> stored;
    if (compiled) stored = std::move(*compiled);
    it = patterns.emplace(std::string(name), std::move(stored)).first;
  }
  if (!it->second) return std::nullopt;
  auto found = it->second->find(tag);
  if (!found || !*found) return std::nullopt;
  // Trimming comes after decoding, so an &nbsp; at either end goes too.
  return std::string(trim_unicode_white_space(decode_html_entities((*found)->group(1))));
}

}  // namespace vardik_lib::commands::export_
