// The entry points of the desktop module (vardik-desktop.so): GTK's clipboard and the
// file manager's D-Bus call, for runs without a window.
#include "lib/on_demand_module.h"
#include "platform/desktop_module.h"
#include "platform/gtk_clipboard.h"
#include "platform/gtk_file_manager.h"

VARDIK_MODULE_ENTRY void vardik_desktop_clipboard(std::unique_ptr<vardik_platform::Clipboard>& out) {
  out = vardik_platform::make_on_demand_clipboard();
}

VARDIK_MODULE_ENTRY void vardik_desktop_show_items(const std::string& uri, vardik_lib::Status& out) {
  out = vardik_platform::show_items_over_dbus(uri);
}
