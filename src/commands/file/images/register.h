#pragma once
#include "lib/dispatcher.h"

namespace vardik_lib::commands::file::images {
// images on disk, the clipboard picture, temporary image files.
void register_commands(CommandRegistry& registry);
}
