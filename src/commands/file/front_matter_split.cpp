#include "commands/file/front_matter_split.h"

#include <array>

#include "lib/byte_order_mark.h"

namespace vardik_lib::commands::file {
namespace {

constexpr std::string_view kFence = "---";

// Byte length of the white-space character at the start of text, or 0.
size_t white_space_length(std::string_view text) {
  const unsigned char c = static_cast<unsigned char>(text[0]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  static constexpr std::array<std::string_view, 19> kWide = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
      "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
      "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (std::string_view w : kWide) {
    if (text.starts_with(w)) return w.size();
  }
  return 0;
}

}  // namespace

FrontMatterSplit split_front_matter(std::string_view raw) {
  // A front matter may sit behind a byte-order mark; without one the body keeps the mark.
  const std::string_view text = raw.substr(leading_byte_order_mark(raw).size());
  if (!text.starts_with(kFence)) return {{}, raw};
  const size_t close = text.find(kFence, kFence.size());
  if (close == std::string_view::npos) return {{}, raw};
  std::string_view body = text.substr(close + kFence.size());
  // Only LF: with CR LF line ends the body keeps its leading CR.
  while (body.starts_with('\n')) body.remove_prefix(1);
  return {text.substr(kFence.size(), close - kFence.size()), body};
}

std::string_view trim_start_white_space(std::string_view text) {
  while (!text.empty()) {
    const size_t n = white_space_length(text);
    if (n == 0) break;
    text.remove_prefix(n);
  }
  return text;
}

bool front_matter_marks_locked(std::string_view frontmatter) {
  size_t start = 0;
  while (start <= frontmatter.size()) {
    size_t end = frontmatter.find('\n', start);
    if (end == std::string_view::npos) end = frontmatter.size();
    // A CR before the LF is white space to the trim and cannot hold "true".
    const std::string_view line = frontmatter.substr(start, end - start);
    if (trim_start_white_space(line).starts_with("encrypted:") && line.find("true") != std::string_view::npos) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace vardik_lib::commands::file
