/*
 * Packs a UTC time into MS-DOS date and time words and builds the options a backup's entries
 * share.
 */
#include "commands/backup/entry_options.h"

namespace vardik_lib::commands::backup {

DosDateTime dos_date_time_utc(std::time_t when) {
  std::tm parts{};
  if (gmtime_r(&when, &parts) == nullptr || parts.tm_year < 80 || parts.tm_year > 207) {
    return {0, (1 << 5) | 1};
  }
  DosDateTime out;
  // Seconds are halved to fit five bits: 59 is kept as 29 and reads back as 58.
  out.time = static_cast<uint16_t>((parts.tm_hour << 11) | (parts.tm_min << 5) | (parts.tm_sec / 2));
  out.date = static_cast<uint16_t>(((parts.tm_year - 80) << 9) | ((parts.tm_mon + 1) << 5) | parts.tm_mday);
  return out;
}

EntryOptions backup_entry_options(std::time_t now) {
  EntryOptions options;
  options.stamp = dos_date_time_utc(now);
  return options;
}

}  // namespace vardik_lib::commands::backup
