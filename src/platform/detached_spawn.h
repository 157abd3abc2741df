#pragma once
// Starting a desktop helper (xdg-open) that outlives nothing of ours: no shell, an
// argument vector, standard input from /dev/null, its output on our standard error.
#include <string>
#include <vector>

#include "lib/result.h"

namespace vardik_platform {

// Finds argv[0] on PATH and starts it detached (the intermediate child is reaped at once,
// so no zombie is left). Answers the system's text when the program cannot be started.
vardik_lib::Status spawn_detached(const std::vector<std::string>& argv);

}  // namespace vardik_platform
