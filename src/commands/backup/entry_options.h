#pragma once
// What every entry of one backup archive shares: the method, the Unix permission bits and one
// MS-DOS time stamp taken when the archive is started.
#include <cstdint>
#include <ctime>

namespace vardik_lib::commands::backup {

struct DosDateTime {
  uint16_t time = 0;
  uint16_t date = 0;
};

// UTC calendar time as an MS-DOS stamp; outside 1980..2107 it is 1980-01-01 00:00:00.
DosDateTime dos_date_time_utc(std::time_t when);

inline constexpr int32_t kDeflate = 8;  // the zip method number

struct EntryOptions {
  int32_t method = kDeflate;
  uint32_t level = 6;       // zlib's usual balance of speed and size
  uint32_t permissions = 0755;
  DosDateTime stamp;
};

EntryOptions backup_entry_options(std::time_t now);

}  // namespace vardik_lib::commands::backup
