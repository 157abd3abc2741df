#include "platform/change_batch.h"

#include <algorithm>

namespace vardik_platform {

void ChangeBatch::add(std::string path, Clock::time_point now) {
  if (paths_.empty()) first_ = now;
  latest_ = now;
  paths_.insert(std::move(path));
}

std::optional<ChangeBatch::Clock::time_point> ChangeBatch::due_at() const {
  if (paths_.empty()) return std::nullopt;
  return std::min(latest_ + timing_.quiet, first_ + timing_.longest);
}

std::optional<std::vector<std::string>> ChangeBatch::take_if_due(Clock::time_point now) {
  const auto due = due_at();
  if (!due || now < *due) return std::nullopt;
  std::vector<std::string> paths(paths_.begin(), paths_.end());
  paths_.clear();
  return paths;
}

}  // namespace vardik_platform
