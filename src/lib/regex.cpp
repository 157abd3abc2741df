/*
 * Wraps PCRE2 so that patterns compile once and matches come back as byte ranges. find is the one
 * place that runs a match; find_all calls it repeatedly, and replace_all builds on find_all. The
 * compiled pattern is shared between copies of a Regex, while the match context and JIT stack
 * belong to the thread. Library errors become error texts.
 */
#include "lib/regex.h"

// Must come before the include: it maps the unsuffixed pcre2_ names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cctype>

namespace vardik_lib {
namespace {

std::string pcre2_error_text(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  // Negative when PCRE2 does not know the code or the text does not fit the buffer.
  if (n < 0) return "regular expression error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

// One match context per thread: limits far above the defaults, and a JIT stack that can
// grow to 64 MB for long subjects.
class MatchSettings {
 public:
  MatchSettings() {
    context_ = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context_, 4'000'000'000u);
    pcre2_set_depth_limit(context_, 4'000'000'000u);
    pcre2_set_heap_limit(context_, 4u * 1024 * 1024);  // KiB: 4 GiB
    stack_ = pcre2_jit_stack_create(64 * 1024, 64 * 1024 * 1024, nullptr);
    // With a null callback, the last argument is the stack itself. If none could be created, JIT
    // code falls back to its small default on the machine stack.
    if (stack_) pcre2_jit_stack_assign(context_, nullptr, stack_);
  }
  ~MatchSettings() {
    pcre2_match_context_free(context_);
    if (stack_) pcre2_jit_stack_free(stack_);
  }
  MatchSettings(const MatchSettings&) = delete;
  MatchSettings& operator=(const MatchSettings&) = delete;
  pcre2_match_context* context() const { return context_; }

 private:
  pcre2_match_context* context_ = nullptr;
  pcre2_jit_stack* stack_ = nullptr;
};

// A JIT stack must not serve two matches at once, so each thread builds its own at its first match
// and frees it when it ends.
pcre2_match_context* match_context() {
  thread_local MatchSettings settings;
  return settings.context();
}

// Sized from the pattern, so there is room for the offsets of every group.
struct MatchData {
  explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(data); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
  pcre2_match_data* data;
};

// Skips UTF-8 continuation bytes: from 0 in "é" (two bytes) it answers 2. At the end of the text
// it answers size + 1, which stops the loop in find_all.
size_t next_character(std::string_view text, size_t at) {
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

}  // namespace

// Freed when the last Regex sharing it goes away.
struct Regex::Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

bool RegexMatch::has(size_t index) const {
  return index < spans_.size() && spans_[index].first != PCRE2_UNSET;
}

std::string_view RegexMatch::group(size_t index) const {
  // Unset offsets are huge values, and substr would throw on them.
  if (!has(index)) return {};
  return subject_.substr(spans_[index].first, spans_[index].second - spans_[index].first);
}

Result<Regex> Regex::compile(std::string_view pattern, uint32_t extra_options) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // PCRE2_MATCH_INVALID_UTF lets a subject with broken UTF-8 be searched instead of failing the
  // match; the invalid bytes themselves match nothing.
  const uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | extra_options;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                   &offset, nullptr);
  if (!code) return fail(pcre2_error_text(error) + " at offset " + std::to_string(offset));
  auto owner = std::make_shared<Code>();
  owner->code = code;
  // Without JIT support the interpreter runs the same pattern, only slower.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return Regex(std::move(owner));
}

Result<std::optional<RegexMatch>> Regex::find(std::string_view subject, size_t start) const {
  // PCRE2 would report a start past the end as an error; here it means no match.
  if (start > subject.size()) return std::optional<RegexMatch>();
  MatchData match(code_->code);
  // The whole subject goes in with an offset, not a cut-off tail, so lookbehinds and "^" still see
  // the text before `start`.
  const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0,
                             match.data, match_context());
  if (rc == PCRE2_ERROR_NOMATCH) return std::optional<RegexMatch>();
  if (rc < 0) return fail(pcre2_error_text(rc));
  const uint32_t pairs = pcre2_get_ovector_count(match.data);
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.data);
  // rc is the highest matched group plus one. With three groups of which the first alone matched,
  // rc is 2, and pairs 2 and 3 are marked unset.
  std::vector<std::pair<size_t, size_t>> spans(pairs);
  for (uint32_t i = 0; i < pairs; ++i) {
    // Groups past the highest one that matched are not guaranteed to be reset.
    if (static_cast<int>(i) >= rc) spans[i] = {PCRE2_UNSET, PCRE2_UNSET};
    else spans[i] = {ovector[2 * i], ovector[2 * i + 1]};
  }
  // The match holds a view of the subject, so the subject's text must outlive it.
  return std::optional<RegexMatch>(RegexMatch(subject, std::move(spans)));
}

Result<std::vector<RegexMatch>> Regex::find_all(std::string_view subject) const {
  std::vector<RegexMatch> matches;
  size_t start = 0;
  while (start <= subject.size()) {
    auto found = find(subject, start);
    if (!found) return fail(found.error());
    if (!*found) break;
    const RegexMatch& m = **found;
    // Worked out before the move below empties `m`. For "a*" on "ba": empty at 0, so start is 1;
    // "a" at 1..2, so start is 2; empty at 2, so start is 3 and the loop ends.
    start = m.end() > m.begin() ? m.end() : next_character(subject, m.end());
    matches.push_back(std::move(**found));
  }
  return matches;
}

Result<std::string> Regex::replace_all(std::string_view subject, std::string_view replacement) const {
  auto matches = find_all(subject);
  if (!matches) return fail(matches.error());
  std::string out;
  out.reserve(subject.size());
  // Everything before `copied` is already in `out`, either as it was or replaced.
  size_t copied = 0;
  for (const RegexMatch& m : *matches) {
    out.append(subject.substr(copied, m.begin() - copied));
    out.append(replacement);
    copied = m.end();
  }
  out.append(subject.substr(copied));
  return out;
}

std::string Regex::escape(std::string_view literal) {
  std::string out;
  out.reserve(literal.size() * 2);
  for (const char c : literal) {
    const auto u = static_cast<unsigned char>(c);
    if (u == 0) {
      out += "\\x{0}";
    } else if (u < 0x80 && !std::isalnum(u) && c != '_') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace vardik_lib
