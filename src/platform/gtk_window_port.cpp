/*
 * Turns window commands into GTK calls on a borrowed window, and finds that window's port by
 * label. The registry keeps bare pointers it does not own: set_main fills them, and forget_main
 * has to run before the window or port goes, or a lookup would use freed memory.
 */
#include "platform/gtk_window_port.h"

#include <cstring>

namespace vardik_platform {

vardik_lib::Status GtkWindowPort::minimize() {
  gtk_window_iconify(window_);
  return {};
}

vardik_lib::Result<bool> GtkWindowPort::is_maximized() { return gtk_window_is_maximized(window_) != FALSE; }

vardik_lib::Status GtkWindowPort::maximize() {
  gtk_window_maximize(window_);
  return {};
}

vardik_lib::Status GtkWindowPort::unmaximize() {
  gtk_window_unmaximize(window_);
  return {};
}

vardik_lib::Status GtkWindowPort::post_close() {
  // Carried out from the event loop after the command has answered.
  auto* close = new std::function<void()>(close_);
  // The idle source owns the heap copy of the callback: returning G_SOURCE_REMOVE ends the source,
  // and its destroy function then deletes the copy.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      close, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return {};
}

void GtkWindowRegistry::set_main(GtkWindow* window, GtkWidget* web_view, GtkWindowPort* port) {
  window_ = window;
  web_view_ = web_view;
  port_ = port;
}

void GtkWindowRegistry::forget_main() { window_ = nullptr; web_view_ = nullptr; port_ = nullptr; }

WindowPort* GtkWindowRegistry::find_window_by_webview_label(const char* label) {
  if (window_ == nullptr || label == nullptr || std::strcmp(label, "main") != 0) return nullptr;
  // An emptied window gives a null child, so a removed or replaced web view finds no port.
  if (gtk_bin_get_child(GTK_BIN(window_)) != web_view_) return nullptr;
  return port_;
}

}  // namespace vardik_platform
