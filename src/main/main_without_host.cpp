// The process entry: everything happens in the start-up sequence.
#include "lib/startup.h"

namespace {
struct AppContext {};
}  // namespace

int main() {
  vardik_lib::run<AppContext>([]() -> vardik_lib::Result<AppContext> { return AppContext{}; },
                              [](AppContext&) -> vardik_lib::Status {
                                return vardik_lib::fail("no window layer in this build");
                              });
}
