#pragma once
// The clipboard and the file manager of a run without a window come from the desktop
// module (GTK and D-Bus), loaded at their first use.
#include <memory>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "platform/clipboard.h"

namespace vardik_platform {

inline constexpr std::string_view kDesktopModule = "vardik-desktop.so";
// The module's entry points (C names, for dlsym).
using ClipboardEntry = void (*)(std::unique_ptr<Clipboard>& out);
using ShowItemsEntry = void (*)(const std::string& uri, vardik_lib::Status& out);
inline constexpr const char* kClipboardEntry = "vardik_desktop_clipboard";
inline constexpr const char* kShowItemsEntry = "vardik_desktop_show_items";

// Loads the module at its first call, then answers as the module's clipboard (which
// initialises GTK when first used); without the module every call answers why.
std::unique_ptr<Clipboard> make_loaded_clipboard();

// The file manager's ShowItems call, through the module.
vardik_lib::Status show_items_loaded(const std::string& uri);

}  // namespace vardik_platform
