#pragma once
// The native dialog extension (open, save, message, ask, confirm) and the page's
// alert/confirm/prompt, as GTK dialogs on the main window; in the test build they answer
// from a DialogScript instead.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "platform/command_router.h"
#include "platform/dialog_script.h"

namespace vardik_platform {

struct DialogHost {
  std::function<GtkWindow*()> parent;
  DialogScript* script = nullptr;
};

void register_dialog_commands(HostCommands& commands, const DialogHost& host);

// The web view's "script-dialog" signal.
gboolean answer_script_dialog(WebKitScriptDialog* dialog, const DialogHost& host);

}  // namespace vardik_platform
