/*
 * Reaches the desktop module through symbols looked up by name at first use, so a run that needs
 * neither clipboard nor file manager does not load it from here. The entry points hand results
 * back through reference parameters, and a failed lookup becomes an ordinary error.
 */
#include "platform/desktop_module.h"

#include "lib/on_demand_module.h"
#include "platform/deferred_clipboard.h"
#include "platform/unavailable_clipboard.h"

namespace vardik_platform {
namespace {

class LoadedClipboard final : public DeferredClipboard {
 private:
  Clipboard& target() override {
    if (!loaded_) {
      const auto entry = vardik_lib::module_symbol(kDesktopModule, kClipboardEntry);
      if (entry) reinterpret_cast<ClipboardEntry>(*entry)(loaded_);
      if (!loaded_) {
        loaded_ = std::make_unique<UnavailableClipboard>("Clipboard unavailable: " +
                                                         (entry ? std::string("no clipboard") : entry.error()));
      }
    }
    return *loaded_;
  }

  std::unique_ptr<Clipboard> loaded_;
};

}  // namespace

std::unique_ptr<Clipboard> make_loaded_clipboard() { return std::make_unique<LoadedClipboard>(); }

vardik_lib::Status show_items_loaded(const std::string& uri) {
  // Looked up once per process; a failure is remembered as well.
  static const auto entry = vardik_lib::module_symbol(kDesktopModule, kShowItemsEntry);
  if (!entry) return vardik_lib::fail(entry.error());
  vardik_lib::Status shown;
  reinterpret_cast<ShowItemsEntry>(*entry)(uri, shown);
  return shown;
}

}  // namespace vardik_platform
