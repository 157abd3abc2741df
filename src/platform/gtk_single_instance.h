#pragma once
// One window per desktop session: the first start owns the application id on the session
// bus; a later start asks that one to bring its window to the front, and ends. Without a
// session bus every start is a first start.
#include <functional>
#include <string>

typedef struct _GtkApplication GtkApplication;

namespace vardik_platform {

// Before GTK starts: the program's name (X11's WM_CLASS with the class SingleInstance sets,
// Wayland's app id) becomes the application id, which the desktop entry names as
// StartupWMClass. Answers the launcher's DESKTOP_STARTUP_ID, which GTK takes out of the
// environment when it starts.
std::string adopt_application_id(const std::string& application_id);

class SingleInstance {
 public:
  // GTK must have started. `startup_id` is the launcher's DESKTOP_STARTUP_ID as it was
  // before GTK started and took it out of the environment.
  SingleInstance(const std::string& application_id, const std::string& startup_id);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when another process owns the id and has been asked for its window.
  bool handed_over() const { return handed_over_; }
  // Runs on the main loop each time a later start asks for the window.
  void on_later_start(std::function<void()> show_window) { show_window_ = std::move(show_window); }

 private:
  // Lives as long as the process: it holds the id on the bus until the process ends.
  GtkApplication* application_ = nullptr;
  bool handed_over_ = false;
  std::function<void()> show_window_;
};

}  // namespace vardik_platform
