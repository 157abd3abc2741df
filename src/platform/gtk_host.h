#pragma once
// The window layer: one undecorated GTK window labelled "main" holding one WebKit web view
// on the embedded page, with the command channel, the two schemes and the host's
// extension commands. Runs the GTK main loop until the window has closed.
#include <string>

#include "lib/manifest/app_context.h"
#include "lib/result.h"

namespace vardik_platform {

struct HostOptions {
  // The test build: WebKit automation allowed and the web view controlled by it.
  bool automation = false;
  // The test build: dialogs, alerts and opened addresses answer from / are recorded in
  // this queue file instead of opening anything.
  std::string dialog_queue;
};

// Fails (before any window exists) when GTK cannot start, e.g. without a display.
vardik_lib::Status run_gtk_host(const vardik_lib::manifest::AppContext& context, const HostOptions& options);

}  // namespace vardik_platform
