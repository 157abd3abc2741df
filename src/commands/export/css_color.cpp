/*
 * Reads a CSS colour written as #hex, as rgb(r, g, b) or as one of a few names into an Rgb with
 * parts from 0 to 1. parse_css_color trims and lower-cases the text once, then picks the form by
 * its first characters; hex_color and rgb_function read integers from 0 to 255 and divide them by
 * 255. Text in no known form gives nothing.
 */
#include <charconv>

#include "commands/export/inline_runs.h"
#include "commands/export/text_chars.h"

namespace vardik_lib::commands::export_ {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Rgb> hex_color(std::string_view t) {
  for (size_t i = 1; i < t.size(); ++i) {
    if (hex_digit(t[i]) < 0) return std::nullopt;
  }
  int parts[3];
  if (t.size() == 4) {
    // Times 17 doubles the digit: a is 10 and gives 170, the same as aa in the long form, 10 * 16
    // + 10.
    for (int i = 0; i < 3; ++i) parts[i] = hex_digit(t[1 + i]) * 17;
  } else if (t.size() == 7) {
    for (int i = 0; i < 3; ++i) parts[i] = hex_digit(t[1 + 2 * i]) * 16 + hex_digit(t[2 + 2 * i]);
  } else {
    return std::nullopt;
  }
  return Rgb{parts[0] / 255.0f, parts[1] / 255.0f, parts[2] / 255.0f};
}

// A whole number from 0 to 255, with blanks around it and one leading plus allowed; "50%", "1.5"
// and "256" give nothing.
std::optional<int> channel(std::string_view part) {
  part = trim_unicode_white_space(part);
  if (part.size() > 1 && part.front() == '+') part.remove_prefix(1);
  if (part.empty() || part.front() == '+' || part.front() == '-') return std::nullopt;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size() || value > 255) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<Rgb> rgb_function(std::string_view inner) {
  std::vector<int> read;
  size_t start = 0;
  while (true) {
    const size_t comma = inner.find(',', start);
    const auto value = channel(inner.substr(start, comma == std::string_view::npos ? inner.npos : comma - start));
    if (value) read.push_back(*value);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (read.size() != 3) return std::nullopt;
  return Rgb{read[0] / 255.0f, read[1] / 255.0f, read[2] / 255.0f};
}

}  // namespace

std::optional<Rgb> parse_css_color(std::string_view value) {
  const std::string t = lower_text(trim_unicode_white_space(value));
  if (t.empty()) return std::nullopt;
  if (t.front() == '#') return hex_color(t);
  // The inside runs from index 4 up to the closing bracket: rgb(1,2,3) has 10 characters, so 5 are
  // taken, 1,2,3.
  if (t.starts_with("rgb(") && t.ends_with(")")) return rgb_function(std::string_view(t).substr(4, t.size() - 5));
  static constexpr std::pair<std::string_view, Rgb> kNames[] = {
      {"red", {1, 0, 0}},   {"blue", {0, 0, 1}},  {"gray", {0.5f, 0.5f, 0.5f}}, {"grey", {0.5f, 0.5f, 0.5f}},
      {"black", {0, 0, 0}}, {"white", {1, 1, 1}}, {"green", {0, 0.5f, 0}},      {"yellow", {1, 1, 0}},
  };
  for (const auto& [name, rgb] : kNames) {
    if (t == name) return rgb;
  }
  return std::nullopt;
}

}  // namespace vardik_lib::commands::export_
