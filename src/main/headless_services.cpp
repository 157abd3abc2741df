#include "main/headless_services.h"

#include <memory>

#include "platform/desktop_launcher.h"
#include "platform/desktop_module.h"
#include "platform/detached_spawn.h"
#include "platform/unavailable_clipboard.h"

namespace vardik_main {

vardik_platform::Services headless_services() {
  // Live for the whole process: the clipboard hands its content to the clipboard manager on exit.
  // GTK and D-Bus are loaded only when a command first needs them.
#if VARDIK_HAS_PLATFORM
  static const std::unique_ptr<vardik_platform::Clipboard> clipboard = vardik_platform::make_loaded_clipboard();
  static vardik_platform::DesktopLauncher launcher(vardik_platform::spawn_detached,
                                                   vardik_platform::show_items_loaded);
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
