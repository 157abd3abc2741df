#pragma once
#include "lib/dispatcher.h"

namespace vardik_lib::commands::crypto {
// lock_note, unlock_note, read_encrypted_note, permanently_decrypt_note.
void register_commands(CommandRegistry& registry);
}
