#pragma once
// The paths changed since the last report and when they are due: a quiet time after the
// latest change, but never later than a bound after the first one, so that a long burst (a
// checkout writing thousands of files) still reaches the page well within a second. Where
// events were lost, the report is that anything may have changed.
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vardik_platform {

// One report: the changed paths, sorted and distinct; none where anything may have changed.
using ChangedPaths = std::optional<std::vector<std::string>>;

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
  // Events were lost: the report says anything may have changed, whatever else was added.
  void add_everything(Clock::time_point now);
  // Makes the batch due at `now` at the latest: news the page waits for.
  void hasten(Clock::time_point now);
  bool empty() const { return paths_.empty() && !everything_; }
  // When the batch is due; nothing while it is empty.
  std::optional<Clock::time_point> due_at() const;
  // The report, once due at `now`; the batch starts anew.
  std::optional<ChangedPaths> take_if_due(Clock::time_point now);
  void clear();

 private:
  void touch(Clock::time_point now);

  Timing timing_;
  std::set<std::string> paths_;
  bool everything_ = false;
  Clock::time_point first_{}, latest_{};
  std::optional<Clock::time_point> urgent_;
};

}  // namespace vardik_platform
