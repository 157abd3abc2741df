#include "platform/call_queue.h"

namespace vardik_platform {

void CallQueue::push(Call call) {
  pending_.push_back(std::move(call));
  if (running_) return;  // re-entered from inside a running call: it goes next
  running_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{running_};
  while (!pending_.empty()) {
    Call next = std::move(pending_.front());
    pending_.pop_front();
    next();
  }
}

}  // namespace vardik_platform
