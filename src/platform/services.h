#pragma once
// The platform services a command body may use. Any of them may be absent (a headless
// run has no window); a body that needs an absent one answers its own error.
#include "platform/clipboard.h"
#include "platform/launcher.h"
#include "platform/window_port.h"

namespace vardik_platform {

struct Services {
  WindowRegistry* windows = nullptr;
  Clipboard* clipboard = nullptr;
  Launcher* launcher = nullptr;
};

}  // namespace vardik_platform
