#pragma once
// The window commands' view of the GTK main window.
#include <gtk/gtk.h>

#include <functional>

#include "platform/window_port.h"

namespace vardik_platform {

class GtkWindowPort final : public WindowPort {
 public:
  // `close` carries out a close that nothing may veto (the host's own close path).
  GtkWindowPort(GtkWindow* window, std::function<void()> close) : window_(window), close_(std::move(close)) {}

  vardik_lib::Status minimize() override;
  vardik_lib::Result<bool> is_maximized() override;
  vardik_lib::Status maximize() override;
  vardik_lib::Status unmaximize() override;
  vardik_lib::Status post_close() override;

 private:
  GtkWindow* window_;
  std::function<void()> close_;
};

// Finds the main window while it exists and its sole content is the web view labelled "main".
class GtkWindowRegistry final : public WindowRegistry {
 public:
  void set_main(GtkWindow* window, GtkWidget* web_view, GtkWindowPort* port);
  void forget_main();
  WindowPort* find_window_by_webview_label(const char* label) override;

 private:
  GtkWindow* window_ = nullptr;
  GtkWidget* web_view_ = nullptr;
  GtkWindowPort* port_ = nullptr;
};

}  // namespace vardik_platform
