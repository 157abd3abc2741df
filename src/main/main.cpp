// The process entry: everything happens in the start-up sequence. The product takes no
// arguments and reads no environment variables of its own.
#include "lib/manifest/app_context.h"
#include "lib/startup.h"
#include "platform/gtk_host.h"

int main() {
  using vardik_lib::manifest::AppContext;
  vardik_lib::run<AppContext>(vardik_lib::manifest::build_app_context, [](AppContext& context) {
    return vardik_platform::run_gtk_host(context, vardik_platform::HostOptions{});
  });
}
