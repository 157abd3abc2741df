#pragma once
// What the window commands need of the window layer. The GTK host implements it;
// tests use a fake. The core library never sees a GTK type.
#include "lib/result.h"

namespace vardik_platform {

class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual vardik_lib::Status minimize() = 0;
  virtual vardik_lib::Result<bool> is_maximized() = 0;
  virtual vardik_lib::Status maximize() = 0;
  virtual vardik_lib::Status unmaximize() = 0;
  // Queued to the event loop and handled like a close from the window system,
  // after the command has answered.
  virtual vardik_lib::Status post_close() = 0;
};

class WindowRegistry {
 public:
  virtual ~WindowRegistry() = default;
  // The window whose sole content is the web view labelled `label`, looked up anew each time.
  virtual WindowPort* find_window_by_webview_label(const char* label) = 0;
};

}  // namespace vardik_platform
