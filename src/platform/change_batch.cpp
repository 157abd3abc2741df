/*
 * Gathers changed paths into one report and works out when it is due. Each addition stamps its
 * time before it stores anything, and due_at weighs the latest stamp against the first. Taking a
 * due report clears the batch, so the next change starts a new first stamp.
 */
#include "platform/change_batch.h"

#include <algorithm>

namespace vardik_platform {

void ChangeBatch::touch(Clock::time_point now) {
  // Must run before the path is stored: an empty batch is what marks the first change.
  if (empty()) first_ = now;
  latest_ = now;
}

void ChangeBatch::add(std::string path, Clock::time_point now) {
  touch(now);
  if (!everything_) paths_.insert(std::move(path));
}

void ChangeBatch::add_everything(Clock::time_point now) {
  touch(now);
  everything_ = true;
  paths_.clear();
}

void ChangeBatch::hasten(Clock::time_point now) {
  if (!urgent_ || now < *urgent_) urgent_ = now;
}

std::optional<ChangeBatch::Clock::time_point> ChangeBatch::due_at() const {
  if (empty()) return std::nullopt;
  // With 200 ms quiet and 500 ms longest, changes at 0, 150, 300 and 400 ms give min(600, 500), so
  // 500 ms.
  const auto due = std::min(latest_ + timing_.quiet, first_ + timing_.longest);
  return urgent_ ? std::min(due, *urgent_) : due;
}

std::optional<ChangedPaths> ChangeBatch::take_if_due(Clock::time_point now) {
  const auto due = due_at();
  if (!due || now < *due) return std::nullopt;
  ChangedPaths report;
  if (!everything_) report.emplace(paths_.begin(), paths_.end());
  clear();
  // The outer optional says that a report is due, the inner one whether its paths are known.
  return std::optional<ChangedPaths>(std::in_place, std::move(report));
}

void ChangeBatch::clear() {
  paths_.clear();
  everything_ = false;
  urgent_.reset();
}

}  // namespace vardik_platform
