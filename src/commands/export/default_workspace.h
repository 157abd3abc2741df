#pragma once
#include <string>

#include "lib/result.h"

namespace vardik_lib::commands::export_ {

// <home>/vardik-workspace as text; the folder is not created.
Result<std::string> get_default_workspace();

}  // namespace vardik_lib::commands::export_
