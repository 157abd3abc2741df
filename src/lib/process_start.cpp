#include "lib/process_start.h"

namespace vardik_lib {
namespace {

// The coarse clock is the one the kernel stamps file times with; a finer one could read
// later than the time of a file written in the same tick.
timespec now_coarse() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

// Taken while the program loads, before any command runs.
const timespec kStarted = now_coarse();

}  // namespace

timespec process_start_time() { return kStarted; }

bool earlier(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace vardik_lib
