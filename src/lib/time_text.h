#pragma once
// Times made by the native side: RFC 3339 in UTC, offset written "+00:00", with the
// shortest of 0, 3, 6 or 9 fraction digits that shows the sub-second part exactly.
#include <ctime>
#include <string>

namespace vardik_lib {

std::string rfc3339_utc(const timespec& time);
std::string rfc3339_utc_now();

}  // namespace vardik_lib
