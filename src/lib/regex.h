#pragma once
// A small owner of one compiled PCRE2 pattern (UTF + Unicode properties, JIT where the
// machine has it). The match limits are raised far above PCRE2's defaults: a note can
// carry a 10 MB data-URL image inside one tag, and the default limit gives up on it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/result.h"

namespace vardik_lib {

// One match: byte offsets into the subject it was found in.
class RegexMatch {
 public:
  RegexMatch(std::string_view subject, std::vector<std::pair<size_t, size_t>> spans)
      : subject_(subject), spans_(std::move(spans)) {}

  size_t begin() const { return spans_[0].first; }
  size_t end() const { return spans_[0].second; }
  std::string_view text() const { return group(0); }
  // False for a group that took no part in the match (or does not exist).
  bool has(size_t index) const;
  // The empty view for a group that did not take part.
  std::string_view group(size_t index) const;

 private:
  std::string_view subject_;
  std::vector<std::pair<size_t, size_t>> spans_;
};

class Regex {
 public:
  // Options are PCRE2 compile flags added to UTF | UCP; inline flags such as (?is) work too.
  static Result<Regex> compile(std::string_view pattern, uint32_t extra_options = 0);

  // The leftmost match starting at or after `start`, or nothing. A match-time failure
  // (a limit, which the raised limits make unlikely) is an error text.
  Result<std::optional<RegexMatch>> find(std::string_view subject, size_t start = 0) const;

  // Every non-overlapping match from left to right; an empty match moves on by one character.
  Result<std::vector<RegexMatch>> find_all(std::string_view subject) const;

  // Every match replaced by `replacement`, taken literally.
  Result<std::string> replace_all(std::string_view subject, std::string_view replacement) const;

  // `literal` with every character that means something in a pattern escaped.
  static std::string escape(std::string_view literal);

 private:
  struct Code;
  explicit Regex(std::shared_ptr<const Code> code) : code_(std::move(code)) {}
  std::shared_ptr<const Code> code_;
};

}  // namespace vardik_lib
