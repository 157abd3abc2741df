#pragma once
// The paths changed since the last report and when they are due: a quiet time after the
// latest change, but never later than a bound after the first one, so that a long burst (a
// checkout writing thousands of files) still reaches the page well within a second.
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vardik_platform {

class ChangeBatch {
 public:
  using Clock = std::chrono::steady_clock;
  struct Timing {
    Clock::duration quiet = std::chrono::milliseconds(200);
    Clock::duration longest = std::chrono::milliseconds(500);
  };

  ChangeBatch() = default;
  explicit ChangeBatch(Timing timing) : timing_(timing) {}

  void add(std::string path, Clock::time_point now);
  bool empty() const { return paths_.empty(); }
  // When the batch is due; nothing while it is empty.
  std::optional<Clock::time_point> due_at() const;
  // The paths, sorted and distinct, once due at `now`; the batch starts anew.
  std::optional<std::vector<std::string>> take_if_due(Clock::time_point now);
  void clear() { paths_.clear(); }

 private:
  Timing timing_;
  std::set<std::string> paths_;
  Clock::time_point first_{}, latest_{};
};

}  // namespace vardik_platform
