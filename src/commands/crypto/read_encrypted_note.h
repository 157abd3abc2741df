#pragma once
// A note split as the encryption commands see it, with its encryption fields; never decrypts.
#include <string_view>

#include "lib/dispatcher.h"

namespace vardik_lib::commands::crypto {

// {"content", "encrypted", "encryption_meta", "frontmatter", "raw"}, keys byte-sorted.
Result<Json> read_encrypted_note(std::string_view workspace_path, std::string_view file_path);

}  // namespace vardik_lib::commands::crypto
