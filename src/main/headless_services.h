#pragma once
// The platform services of a run without a window: no window; the rest as the
// platform layer offers them without a display.
#include "platform/services.h"

namespace vardik_main {

vardik_platform::Services headless_services();

}  // namespace vardik_main
