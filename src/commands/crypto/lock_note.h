#pragma once
// Locking a note: its body becomes the Base64 ciphertext, its front matter gains the nine
// meta lines, and the file is replaced in one atomic step.
#include <string>
#include <string_view>

#include "commands/crypto/frontmatter.h"
#include "crypto/content_cipher.h"
#include "lib/result.h"

namespace vardik_lib::commands::crypto {

inline constexpr std::string_view kAlreadyEncrypted = "Note is already encrypted";
inline constexpr std::string_view kMalformedFrontMatter =
    "Cannot lock this note: its front matter is not closed by a line of its own reading ---";

// The locked file text for a split note and its encrypted body. A note without front
// matter gets a new block. Any layout the readers would not find again (a front matter
// that ends inside a line, say) is refused, since its body could never be opened.
Result<std::string> locked_note_text(const FrontMatterSplit& note, const vardik_lib::crypto::EncryptedData& data);

Status lock_note(std::string_view workspace_path, std::string_view file_path, std::string_view password);

}  // namespace vardik_lib::commands::crypto
