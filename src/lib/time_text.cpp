/*
 * Formats a timespec as UTC text, choosing the fraction's width from the nanoseconds.
 */
#include "lib/time_text.h"

#include <cstdio>

namespace vardik_lib {

std::string rfc3339_utc(const timespec& time) {
  std::tm parts{};
  const time_t seconds = time.tv_sec;
  gmtime_r(&seconds, &parts);
  char head[64];
  // tm_year counts from 1900 and tm_mon from 0.
  std::snprintf(head, sizeof head, "%04d-%02d-%02dT%02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  std::string out = head;
  const long nanos = time.tv_nsec;
  if (nanos != 0) {
    char fraction[32];
    // 120000000 ns gives ".120", 120500000 gives ".120500" and 1500 gives ".000001500"; the zero
    // padding keeps each digit in its decimal place.
    if (nanos % 1000000 == 0) {
      std::snprintf(fraction, sizeof fraction, ".%03ld", nanos / 1000000);
    } else if (nanos % 1000 == 0) {
      std::snprintf(fraction, sizeof fraction, ".%06ld", nanos / 1000);
    } else {
      std::snprintf(fraction, sizeof fraction, ".%09ld", nanos);
    }
    out += fraction;
  }
  return out + "+00:00";
}

std::string rfc3339_utc_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return rfc3339_utc(now);
}

}  // namespace vardik_lib
