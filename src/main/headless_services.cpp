#include "main/headless_services.h"

#include <memory>

#include "platform/desktop_launcher.h"
#include "platform/detached_spawn.h"
#include "platform/unavailable_clipboard.h"
#if VARDIK_HAS_PLATFORM
#include "platform/gtk_clipboard.h"
#include "platform/gtk_file_manager.h"
#endif

namespace vardik_main {

vardik_platform::Services headless_services() {
  // Live for the whole process: the clipboard hands its content to the clipboard manager on exit.
#if VARDIK_HAS_PLATFORM
  static const std::unique_ptr<vardik_platform::Clipboard> clipboard = vardik_platform::make_on_demand_clipboard();
  static vardik_platform::DesktopLauncher launcher(vardik_platform::spawn_detached,
                                                   vardik_platform::show_items_over_dbus);
#else
  static const std::unique_ptr<vardik_platform::Clipboard> clipboard =
      std::make_unique<vardik_platform::UnavailableClipboard>();
  static vardik_platform::DesktopLauncher launcher(vardik_platform::spawn_detached);
#endif
  vardik_platform::Services services;
  services.clipboard = clipboard.get();
  services.launcher = &launcher;
  return services;
}

}  // namespace vardik_main
