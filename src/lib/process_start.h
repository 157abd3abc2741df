#pragma once
// When this process started, on the clock that stamps file times.
#include <ctime>

namespace vardik_lib {

timespec process_start_time();

// Whether `a` comes strictly before `b`.
bool earlier(const timespec& a, const timespec& b);

}  // namespace vardik_lib
