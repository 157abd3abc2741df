/*
 * Builds time-stamped file stems and picks the extension for an imported file. The caller passes
 * one time value, so all parts of a stem belong to the same instant.
 */
#include "commands/file/images/new_image_names.h"

#include <cstdio>

#include "assets/image_names.h"
#include "lib/ascii_text.h"
#include "lib/path_text.h"

namespace vardik_lib::commands::file::images {
namespace {

std::string local_stamp(const timespec& now) {
  struct tm local {};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0, so March 2024 is held as 124 and 2.
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace

std::string imported_stem(const timespec& now) { return "imported-" + local_stamp(now); }

std::string pasted_stem(const timespec& now) {
  char nanos[16];
  // Padding to nine digits keeps the stems equally long: 5000 becomes 000005000.
  std::snprintf(nanos, sizeof nanos, "%09ld", now.tv_nsec);
  return "pasted-" + local_stamp(now) + "-" + nanos;
}

std::string import_extension(std::string_view file_name) {
  const std::string_view extension = assets::file_extension(file_name);
  // The extension becomes part of a new file name, so bytes that are not UTF-8 are kept out of it.
  if (!is_valid_utf8(extension)) return "png";
  std::string lower = ascii_lower(extension);
  return assets::is_image_extension(lower) ? lower : "png";
}

}  // namespace vardik_lib::commands::file::images
