// vardik-automation: the program for the end-to-end tests. The same host and start-up as
// `vardik`, with WebKit automation allowed (WebKitWebDriver starts it) and the native
// dialogs answering from the queue file named by VARDIK_TEST_DIALOG_QUEUE.
#include <cstdlib>

#include "lib/manifest/app_context.h"
#include "lib/startup.h"
#include "platform/gtk_host.h"

int main() {
  using vardik_lib::manifest::AppContext;
  vardik_platform::HostOptions options;
  options.automation = true;
  if (const char* queue = std::getenv("VARDIK_TEST_DIALOG_QUEUE"); queue && *queue) options.dialog_queue = queue;
  vardik_lib::run<AppContext>(vardik_lib::manifest::build_app_context,
                              [&options](AppContext& context) { return vardik_platform::run_gtk_host(context, options); });
}
