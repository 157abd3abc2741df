/*
 * Forwards clipboard and file manager requests to the platform services and hands their results
 * back unchanged. Either service may be absent, so each function tests its pointer first and
 * answers a fixed message instead of dereferencing null.
 */
#include "commands/file/desktop_commands.h"

#include "platform/unavailable_clipboard.h"

namespace vardik_lib::commands::file {
namespace {

constexpr const char* kNoClipboard = vardik_platform::kNoDisplayClipboard;
// Shared by both launcher functions, so that a missing launcher reads the same from either.
constexpr const char* kNoLauncher = "No file manager launcher available";

}  // namespace

Result<std::string> read_clipboard_text(vardik_platform::Services& services) {
  if (!services.clipboard) return fail(kNoClipboard);
  return services.clipboard->read_text();
}

Status write_clipboard_text(vardik_platform::Services& services, const std::string& text) {
  if (!services.clipboard) return fail(kNoClipboard);
  return services.clipboard->write_text(text);
}

Status open_path(vardik_platform::Services& services, const std::string& path) {
  if (!services.launcher) return fail(kNoLauncher);
  return services.launcher->open_path(path);
}

Status open_path_with_selection(vardik_platform::Services& services, const std::string& path) {
  if (!services.launcher) return fail(kNoLauncher);
  return services.launcher->show_item(path);
}

}  // namespace vardik_lib::commands::file
