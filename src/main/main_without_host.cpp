// The process entry: everything happens in the start-up sequence.
#include "lib/command_line.h"
#include "lib/manifest/app_context.h"
#include "lib/startup.h"

namespace {
// Start-up is a template over a context type; without a window there is nothing to keep in it.
struct AppContext {};
}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = vardik_lib::answer_program_arguments(argc, argv, vardik_lib::manifest::kVersionText)) {
    return *answered;
  }
  vardik_lib::run<AppContext>([]() -> vardik_lib::Result<AppContext> { return AppContext{}; },
                              [](AppContext&) -> vardik_lib::Status {
                                // Building the empty context cannot fail, so the failure text
                                // comes from this second step.
                                return vardik_lib::fail("no window layer in this build");
                              });
}
