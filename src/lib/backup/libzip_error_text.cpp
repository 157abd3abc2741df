/*
 * Turns a libzip error, an archive's last one or a bare code, into a string copied before the text
 * is freed.
 */
#include "lib/backup/libzip_error_text.h"

namespace vardik_lib::backup_commands {

std::string zip_error_text(zip_t* archive) { return zip_error_strerror(zip_get_error(archive)); }

std::string zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace vardik_lib::backup_commands
