#pragma once
// Opening a locked note: for display only (the file stays locked), or for good (the file
// becomes an ordinary note again, replaced in one atomic step).
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::commands::crypto {

inline constexpr std::string_view kNotEncrypted = "Note is not encrypted";
inline constexpr std::string_view kMissingSalt = "Missing salt";
inline constexpr std::string_view kMissingNonce = "Missing nonce";

// The front-matter block without its meta lines, then the plaintext, each closed by LF.
std::string decrypted_note_text(std::string_view block, std::string_view plaintext);

Result<std::string> unlock_note(std::string_view workspace_path, std::string_view file_path,
                                std::string_view password);

Status permanently_decrypt_note(std::string_view workspace_path, std::string_view file_path,
                                std::string_view password);

}  // namespace vardik_lib::commands::crypto
