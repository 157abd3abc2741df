#include "platform/gtk_file_manager.h"

#include <gio/gio.h>

namespace vardik_platform {
namespace {

// Long enough for a file manager to be started by the bus, short enough not to hang a command.
constexpr int kCallTimeoutMs = 5000;

vardik_lib::Status error_status(GError* error) {
  std::string text = error ? error->message : "D-Bus call failed";
  if (error) g_error_free(error);
  return vardik_lib::fail(std::move(text));
}

}  // namespace

vardik_lib::Status show_items_over_dbus(const std::string& uri) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return error_status(error);
  const gchar* uris[] = {uri.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (!reply) return error_status(error);
  g_variant_unref(reply);
  return {};
}

}  // namespace vardik_platform
