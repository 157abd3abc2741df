/*
 * Parses a semantic version by cutting it from the right: first the build part after '+', then the
 * pre-release after '-', and last the three numbers between dots. Each part is checked as it is
 * cut off, and a fault in any of them fails the whole text with the same message.
 */
#include "lib/manifest/semver.h"

#include <charconv>

namespace vardik_lib::manifest {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Accepts "0" but not "", "01" or "1x". A sign is refused, since from_chars takes none for
// unsigned types, and so is a value above 64 bits.
Result<uint64_t> numeric_part(std::string_view part, std::string_view text) {
  const auto bad = [&] { return fail("invalid semantic version \"" + std::string(text) + "\""); };
  if (part.empty() || (part.size() > 1 && part[0] == '0')) return bad();
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size()) return bad();
  return value;
}

// Dot-separated identifiers; in a pre-release a purely numeric one may not have a leading zero.
bool valid_identifiers(std::string_view list, bool numeric_rule) {
  if (list.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t dot = list.find('.', start);
    const std::string_view id = list.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Catches doubled and trailing dots: "a." leaves an empty identifier after its last dot.
    if (id.empty()) return false;
    bool all_digits = true;
    for (char c : id) {
      if (!is_identifier_char(c)) return false;
      all_digits = all_digits && is_digit(c);
    }
    if (numeric_rule && all_digits && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  const auto bad = [&] { return fail("invalid semantic version \"" + std::string(text) + "\""); };
  std::string_view rest = text;
  SemVer version;
  // The '+' must be handled before the '-', because build text may hold hyphens. "1.2.3-rc.1+b-7"
  // gives build "b-7", then pre-release "rc.1", then "1.2.3".
  if (const size_t plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(version.build, false)) return bad();
    rest = rest.substr(0, plus);
  }
  if (const size_t dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(version.pre_release, true)) return bad();
    rest = rest.substr(0, dash);
  }
  const size_t first = rest.find('.');
  const size_t second = first == std::string_view::npos ? first : rest.find('.', first + 1);
  if (second == std::string_view::npos || rest.find('.', second + 1) != std::string_view::npos) return bad();
  auto major = numeric_part(rest.substr(0, first), text);
  auto minor = numeric_part(rest.substr(first + 1, second - first - 1), text);
  auto patch = numeric_part(rest.substr(second + 1), text);
  if (!major || !minor || !patch) return bad();
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace vardik_lib::manifest
