// The process entry: everything happens in the start-up sequence. The product takes only
// --help and --version and reads no environment variables of its own.
#include "lib/command_line.h"
#include "lib/manifest/app_context.h"
#include "lib/startup.h"
#include "platform/gtk_host.h"

int main(int argc, char** argv) {
  using vardik_lib::manifest::AppContext;
  if (const auto answered = vardik_lib::answer_program_arguments(argc, argv, vardik_lib::manifest::kVersionText)) {
    return *answered;
  }
  vardik_lib::run<AppContext>(vardik_lib::manifest::build_app_context, [](AppContext& context) {
    return vardik_platform::run_gtk_host(context, vardik_platform::HostOptions{});
  });
}
