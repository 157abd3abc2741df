#pragma once
// Runs calls one at a time in arrival order. A call that spins a nested main loop (a
// clipboard wait) may let another call arrive; that one waits in the queue until the
// running call has returned, so two bodies never overlap.
#include <deque>
#include <functional>

namespace vardik_platform {

class CallQueue {
 public:
  using Call = std::function<void()>;

  // Runs `call` now when nothing runs; otherwise queues it behind the running one.
  void push(Call call);
  bool running() const { return running_; }

 private:
  std::deque<Call> pending_;
  bool running_ = false;
};

}  // namespace vardik_platform
