#include "main/headless_services.h"

namespace vardik_main {

vardik_platform::Services headless_services() { return vardik_platform::Services{}; }

}  // namespace vardik_main
