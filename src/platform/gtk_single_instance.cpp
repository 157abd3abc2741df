#include "platform/gtk_single_instance.h"

#include <gtk/gtk.h>

#include <cstdio>

namespace vardik_platform {

std::string adopt_application_id(const std::string& application_id) {
  g_set_prgname(application_id.c_str());
  const char* startup_id = g_getenv("DESKTOP_STARTUP_ID");
  return startup_id ? startup_id : "";
}

SingleInstance::SingleInstance(const std::string& application_id, const std::string& startup_id)
    : application_(gtk_application_new(application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS)) {
  // GTK's start set the class to the program name with a capital; the desktop entry names
  // the id as it is.
  gdk_set_program_class(application_id.c_str());
  g_signal_connect(application_, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     auto* self = static_cast<SingleInstance*>(data);
                     if (self->show_window_) self->show_window_();
                   }),
                   this);
  GApplication* app = G_APPLICATION(application_);
  GError* error = nullptr;
  // Without a session bus this succeeds as a first start.
  if (!g_application_register(app, nullptr, &error)) {
    std::fprintf(stderr, "vardik: starting without the session bus: %s\n", error ? error->message : "");
    if (error) g_error_free(error);
    return;
  }
  if (!g_application_get_is_remote(app)) return;
  // The running one takes the launcher's start-up id with the request, so that it may raise
  // its window and end the launcher's busy cursor.
  if (!startup_id.empty()) g_setenv("DESKTOP_STARTUP_ID", startup_id.c_str(), TRUE);
  g_application_activate(app);
  if (GDBusConnection* bus = g_application_get_dbus_connection(app)) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  handed_over_ = true;
}

SingleInstance::~SingleInstance() { g_signal_handlers_disconnect_by_data(application_, this); }

}  // namespace vardik_platform
